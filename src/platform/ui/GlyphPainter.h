#pragma once

class QPainter;

// The pictures of the image lists, drawn as vectors so that every size is sharp.
enum class TGlyph {
    Journal, Store, Tag, Report, PieChart, BarChart, Gear, Bank, ScheduledRepeat, Calculator, Calendar, Globe,
    Envelope, Help, Lightbulb, Headset, Info, Star, Plus, Pencil, Trash, Copy, Refresh, Check, Select, Export,
    Funnel, Columns, Magnifier, Printer, Cross, TabClose, Disk, Folder, ArrowDown, ArrowUp, PaperPlane,
    ChevronDown, Document,
    // Text editing.
    Bold, Italic, Underline, Strikeout, AlignLeft, AlignCenter, AlignRight, OrderedList, UnorderedList,
    IndentLess, IndentMore, Paste, Cut, Undo, Paperclip, Picture, Link, Field, First, Previous, Next, Last
};

// Paints a glyph in a 32 x 32 box at the painter's origin; scale the painter for other sizes.
class GlyphPainter {
public:
    static void paint(QPainter &painter, TGlyph glyph);
};
