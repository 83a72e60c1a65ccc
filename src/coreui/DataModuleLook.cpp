// Window look of the data module's window side: the settings row's look on windows, the wiring of their
// data controls, the image lists, the screen scale, the busy cursor and the idle handler.
//
// A window's components are those TForm::Components lists. A window exposes its key handler by deriving
// from TKeyDownSource and setting OnKeyDown; the look copies it to the window's controls.
#include "DataModuleWidgets.h"
#include "LookedWindow.h"

#include "TDateEdit.h"
#include "TFDTable.h"
#include "TField.h"
#include "TForm.h"
#include "TImageList.h"
#include "TKeyDownSource.h"
#include "TRectangle.h"
#include "TSearchEditButton.h"
#include "TSpeedButton.h"
#include "TTabControl.h"
#include "TTimeEdit.h"
#include "TwwCalendarEdit.h"
#include "TwwCheckbox.h"
#include "TwwComboEdit.h"
#include "TwwDataGrid.h"
#include "TwwLookupComboEdit.h"
#include "UnitDataModuleMain.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <functional>
#include <optional>
#include <stdexcept>

// SetMainConfig compares windows against this to decide which one gets the main-window look. While
// it is null, no window gets that look.
QWidget *MainForm = nullptr;

namespace {
// Display format given to date-time grid columns and to calendar edits.
const QString DateFormat = QStringLiteral("dd/mm/yyyy");

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Pops override cursors until none is left, so one SetBusyCursor(false) undoes any number of
// earlier SetBusyCursor(true) calls. Three busy calls followed by one false call leave the default
// cursor.
void restoreDefaultCursor()
{
    if (!hasGuiApplication())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Compares the most-derived class name and ignores case: "twwdatagrid" matches "TwwDataGrid",
// while a subclass of it, which reports its own name, does not.
bool hasClassName(const QObject *object, QLatin1String name)
{
    return QLatin1String(object->metaObject()->className()).compare(name, Qt::CaseInsensitive) == 0;
}

// Converts the colour stored in a settings field with the module's converter and reads the result
// as a QRgb value.
QColor shownColor(TField *field)
{
    return QColor::fromRgba(TDataModuleMain::StoredColorToAlphaColor(field->Value()));
}

// Applies the module's settings row to one window and wires that window's components. It holds the
// key handler taken from the window at construction, so every control wired through it gets that
// same handler.
class WindowLook {
public:
    // Only a window deriving from TKeyDownSource supplies a handler. For any other window
    // m_keyDown stays default-constructed, and that default is what its controls receive.
    WindowLook(TDataModuleMain &module, QObject *window) : m_module(module)
    {
        if (const auto *source = dynamic_cast<TKeyDownSource *>(window))
            m_keyDown = source->OnKeyDown;
    }

    void applyToMainWindow(LookedWindow &window);
    void applyToListWindow(const LookedWindow::Header &parts);
    void wire(QObject *component);

private:
    std::optional<QString> markerFormat(const QString &format) const;
    TImageList *largerTwin(TImageList *list) const;
    TField *setting(const char *name) const;
    void giveKeyHandler(QObject *control) const;

    TDataModuleMain &m_module;
    TKeyDownEvent m_keyDown;
};

// Looks the named column up in the module's Configuracion data set. What a missing name yields is
// up to FieldByName.
TField *WindowLook::setting(const char *name) const
{
    return m_module.Configuracion->FieldByName(QLatin1String(name));
}

// When the device pixel ratio is above 1, the tabs use the 32x32 button images. The ImagenFondo
// picture is drawn into the window's background label only if the window has one.
void WindowLook::applyToMainWindow(LookedWindow &window)
{
    if (DataModuleWidgets::ScreenScale() > 1) {
        if (TTabControl *tabs = window.lookTabs())
            tabs->setImages(m_module.cxImageListButtons32x32);
    }
    TField *background = setting("ImagenFondo");
    if (QLabel *image = window.lookBackground())
        m_module.qBlob2Canvas(background, image);
}

void WindowLook::applyToListWindow(const LookedWindow::Header &parts)
{
    // Each value is applied as soon as it is read, so a missing settings column stops the rest.
    QLabel *logo = parts.logo;
    TRectangle *header = parts.background;
    QWidget *panel = parts.panel;
    QLabel *label = parts.caption;
    // All four header parts are needed: if any one is null, the window is left untouched and no
    // setting is read.
    if (!logo || !header || !panel || !label)
        return;
    m_module.qBlob2Canvas(setting("ImagenCabecera"), logo);
    // Fixes the logo to the width of whatever pixmap the label now holds. A label with no pixmap
    // gets a width of 0.
    logo->setFixedWidth(logo->pixmap().width());
    header->setGradientStartColor(shownColor(setting("ColorCabeceraA")));
    header->setGradientStopColor(shownColor(setting("ColorCabeceraB")));
    // The header panel's height comes straight from the ImagenFondoHeight setting.
    panel->setFixedHeight(setting("ImagenFondoHeight")->AsInteger());

    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shownColor(setting("FuenteCabeceraColor")));
    label->setPalette(palette);
    QFont font = label->font();
    font.setFamily(setting("FuenteCabeceraName")->AsString());
    // Sizes are device-independent pixels; 0 has no Qt form and leaves the size as it is.
    if (const int size = setting("FuenteCabeceraSize")->AsInteger(); size > 0)
        font.setPixelSize(size);
    // Any non-zero value turns bold on, while zero leaves the font's existing boldness as it was.
    if (setting("FuenteCabeceraBold")->AsInteger() != 0)
        font.setBold(true);
    label->setFont(font);
    // Left is read into its own variable so that it is looked up before Top. The order in which
    // arguments are evaluated would not fix that order.
    const int left = setting("FuenteCabeceraLeft")->AsInteger();
    label->move(left, setting("FuenteCabeceraTop")->AsInteger());
}

// Maps the placeholder formats qMoney, qMoneyTotal and qPercent2d to the module's format strings.
// Any other format, real ones included, gives nullopt and is kept as it is.
std::optional<QString> WindowLook::markerFormat(const QString &format) const
{
    if (format == QLatin1String("qMoney"))
        return m_module.sMoneyFormat;
    if (format == QLatin1String("qMoneyTotal"))
        return m_module.sMoneyTotalFormat;
    if (format == QLatin1String("qPercent2d"))
        return m_module.sPercent2d;
    return std::nullopt;
}

// Maps a small image list to its larger twin, for example Nav32x32 to Nav64x64 and Buttons16x16 to
// Buttons32x32. A list not in the table, such as a 64x64 list or null, gives null.
TImageList *WindowLook::largerTwin(TImageList *list) const
{
    const TDataModuleMain &m = m_module;
    const std::pair<TImageList *, TImageList *> twins[] = {{m.cxImageListNav32x32, m.cxImageListNav64x64},
                                                           {m.cxImageListMain32x32, m.cxImageListMain64x64},
                                                           {m.cxImageListPreview32x32, m.cxImageListPreview64x64},
                                                           {m.cxImageListButtons16x16, m.cxImageListButtons32x32}};
    for (const auto &[small, large] : twins) {
        if (list == small)
            return large;
    }
    return nullptr;
}

// Only controls deriving from TKeyDownSource receive the handler; any other control is left as it
// is.
void WindowLook::giveKeyHandler(QObject *control) const
{
    if (auto *source = dynamic_cast<TKeyDownSource *>(control))
        source->OnKeyDown = m_keyDown;
}

// After the class-name branch, any component that qobject_cast accepts as a TwwCustomEdit is also
// handled by the block at the end, subclasses included.
void WindowLook::wire(QObject *component)
{
    // By the exact class name, without regard to case; the first match applies.
    if (hasClassName(component, QLatin1String("TwwDataGrid"))) {
        auto *grid = qobject_cast<TwwDataGrid *>(component);
        giveKeyHandler(grid);
        grid->BeginUpdate();
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            TwwColumn *column = grid->Columns(i);
            // A placeholder format wins. Otherwise a date-time column gets DateFormat, replacing
            // whatever format it had.
            if (const auto format = markerFormat(column->DisplayFormat()))
                column->setDisplayFormat(*format);
            else if (column->ControlType() == TwwColumn::gdctDateTime)
                column->setDisplayFormat(DateFormat);
        }
        grid->EndUpdate();
    } else if (hasClassName(component, QLatin1String("TwwCheckbox"))) {
        giveKeyHandler(component);
    } else if (hasClassName(component, QLatin1String("TwwComboEdit"))) {
        auto *combo = qobject_cast<TwwComboEdit *>(component);
        combo->setItemIndex(-1);
        giveKeyHandler(combo);
        // Only combos that carry a TagString get the module's typing, drop-down and close-popup
        // handlers, each bound to m_module.
        if (!combo->TagString().isEmpty()) {
            combo->OnTyping = std::bind_front(&TDataModuleMain::wwComboEditTyping, &m_module);
            combo->OnDropDown = std::bind_front(&TDataModuleMain::wwComboEditDropDown, &m_module);
            combo->OnClosePopup = std::bind_front(&TDataModuleMain::wwComboEditClosePopup, &m_module);
        }
    } else if (hasClassName(component, QLatin1String("TwwLookupComboEdit"))) {
        auto *combo = qobject_cast<TwwLookupComboEdit *>(component);
        giveKeyHandler(combo);
        combo->DropDown();
        combo->CloseUp();
    } else if (hasClassName(component, QLatin1String("TwwCalendarEdit"))) {
        qobject_cast<TwwCalendarEdit *>(component)->setDisplayFormat(DateFormat);
        giveKeyHandler(component);
    } else if (hasClassName(component, QLatin1String("TDateEdit"))
               || hasClassName(component, QLatin1String("TTimeEdit"))) {
        giveKeyHandler(component);
    } else if (hasClassName(component, QLatin1String("TSpeedButton"))) {
        auto *button = qobject_cast<TSpeedButton *>(component);
        // At a ratio of 2, a button using Nav32x32 switches to Nav64x64. At ratio 1, or for a list
        // with no twin, the images stay as they are.
        if (TImageList *larger = DataModuleWidgets::ScreenScale() > 1 ? largerTwin(button->Images()) : nullptr)
            button->setImages(larger);
    } else if (hasClassName(component, QLatin1String("TSearchEditButton"))) {
        auto *button = qobject_cast<TSearchEditButton *>(component);
        // Search buttons that show text get the module's wwButtonClick, while those with empty
        // text keep their click handler.
        if (!button->text().isEmpty())
            button->OnClick = std::bind_front(&TDataModuleMain::wwButtonClick, &m_module);
    }

    if (auto *edit = qobject_cast<TwwCustomEdit *>(component)) {
        edit->BeginUpdate();
        if (const auto format = markerFormat(edit->DisplayFormat()))
            edit->setDisplayFormat(*format);
        edit->setEditWithDisplayFormat(false);
        // Edits get the window's handler directly, whether or not they derive from TKeyDownSource.
        edit->OnKeyDown = m_keyDown;
        edit->EndUpdate();
    }
}
}

// The header look applies only to a LookedWindow. When that window is MainForm, the main-window
// look goes first, then the header look, and after both every listed component is wired.
void DataModuleWidgets::SetMainConfig(QObject *ParentControl)
{
    WindowLook look(m_module, ParentControl);
    if (auto *window = dynamic_cast<LookedWindow *>(ParentControl)) {
        if (ParentControl == MainForm)
            look.applyToMainWindow(*window);
        look.applyToListWindow(window->lookHeader());
    }
    for (QObject *component : TForm::Components(ParentControl))
        look.wire(component);
}

// The primary screen's device pixel ratio, or 1.0 when there is no GUI application or no screen. A
// ratio of 1.5 already counts as above 1 for the larger images.
qreal DataModuleWidgets::ScreenScale()
{
    const QScreen *screen = hasGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Each true call pushes another wait cursor onto the stack, while a single false call clears the
// whole stack.
void DataModuleWidgets::SetBusyCursor(bool busy)
{
    if (!busy)
        restoreDefaultCursor();
    else if (hasGuiApplication())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// A null or empty field leaves the label unchanged, visibility included. On success the label
// shows the picture and is made visible.
void DataModuleWidgets::qBlob2Canvas(TField *Blob, QLabel *Img)
{
    // A picture removed in the cloud comes back as no bytes.
    if (Blob->IsNull() || Blob->AsBytes().isEmpty())
        return;
    QPixmap picture;
    // Bytes that do not load as an image throw std::runtime_error naming the field, and the label
    // is left unchanged.
    if (!picture.loadFromData(Blob->AsBytes()))
        throw std::runtime_error(QStringLiteral("El campo %1 no contiene una imagen").arg(Blob->FieldName()).toStdString());
    Img->setPixmap(picture);
    Img->setVisible(true);
}

// Builds eight lists parented to the module. Main, Nav and Preview are each built at 32 and 64,
// and Buttons at 16 and 32, which are the pairs that largerTwin looks up. Each pair is built from
// the same glyph list.
void DataModuleWidgets::createImageLists()
{
    const QList<TGlyph> main = {TGlyph::Journal,    TGlyph::Store,     TGlyph::Tag,      TGlyph::Report,
                                TGlyph::PieChart,   TGlyph::BarChart,  TGlyph::Gear,     TGlyph::Bank,
                                TGlyph::ScheduledRepeat, TGlyph::Calculator, TGlyph::Calendar, TGlyph::Globe,
                                TGlyph::Envelope,   TGlyph::Help,      TGlyph::Lightbulb, TGlyph::Headset,
                                TGlyph::Info,       TGlyph::Star};
    const QList<TGlyph> nav = {TGlyph::Plus,   TGlyph::Pencil,  TGlyph::Trash,     TGlyph::Copy,
                               TGlyph::Refresh, TGlyph::Select, TGlyph::Export,    TGlyph::Funnel,
                               TGlyph::Columns, TGlyph::Magnifier, TGlyph::Printer, TGlyph::Cross};
    const QList<TGlyph> buttons = {TGlyph::Document, TGlyph::TabClose, TGlyph::Magnifier, TGlyph::Plus,
                                   TGlyph::Pencil,   TGlyph::Trash,    TGlyph::Check,     TGlyph::Cross,
                                   TGlyph::Refresh,  TGlyph::Funnel,   TGlyph::Folder,    TGlyph::Disk,
                                   TGlyph::Printer,  TGlyph::ArrowDown, TGlyph::ArrowUp};
    const QList<TGlyph> preview = {TGlyph::Printer, TGlyph::Disk,   TGlyph::Export, TGlyph::PaperPlane,
                                   TGlyph::Folder,  TGlyph::Pencil, TGlyph::Star,   TGlyph::Cross,
                                   TGlyph::Copy,    TGlyph::Trash};
    TDataModuleMain &m = m_module;
    m.cxImageListMain32x32 = new TImageList(QStringLiteral("cxImageListMain32x32"), 32, main, &m);
    m.cxImageListNav32x32 = new TImageList(QStringLiteral("cxImageListNav32x32"), 32, nav, &m);
    m.cxImageListButtons16x16 = new TImageList(QStringLiteral("cxImageListButtons16x16"), 16, buttons, &m);
    m.cxImageListPreview32x32 = new TImageList(QStringLiteral("cxImageListPreview32x32"), 32, preview, &m);
    m.cxImageListPreview64x64 = new TImageList(QStringLiteral("cxImageListPreview64x64"), 64, preview, &m);
    m.cxImageListNav64x64 = new TImageList(QStringLiteral("cxImageListNav64x64"), 64, nav, &m);
    m.cxImageListMain64x64 = new TImageList(QStringLiteral("cxImageListMain64x64"), 64, main, &m);
    m.cxImageListButtons32x32 = new TImageList(QStringLiteral("cxImageListButtons32x32"), 32, buttons, &m);
}

// Runs the module's qOnIdle every time the current thread's event dispatcher is about to wait for
// events. Without a GUI application nothing is connected.
void DataModuleWidgets::installIdleHook()
{
    if (!hasGuiApplication())
        return;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &m_module,
                     &TDataModuleMain::qOnIdle);
}
