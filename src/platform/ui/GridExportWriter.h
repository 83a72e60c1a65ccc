#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <memory>
#include <optional>

class QIODevice;

// Writes the rows of a grid to a file in one format: the titles of the visible columns in their order,
// then one row at a time. A cell carries the text the grid shows and, for numbers and Booleans, the value
// itself; the formats people read show the text ("Sí" or "No" for a Boolean), the XML file for programs
// keeps a Boolean's machine form ("True" or "False").
// Writers buffer their output and throw DataError when the device refuses it.
class GridExportWriter {
public:
    enum class Format { Html, Sylk, Text, Xml };
    struct Cell {
        QString text;
        std::optional<double> number;
        std::optional<bool> boolean;
    };

    static std::unique_ptr<GridExportWriter> create(Format format, QIODevice &device);
    // The file name extension of a format, without the dot.
    static QString extension(Format format);

    virtual ~GridExportWriter();
    GridExportWriter(const GridExportWriter &) = delete;
    GridExportWriter &operator=(const GridExportWriter &) = delete;

    // The columns' titles and the names of the fields they show; rows is the number of rows to come.
    virtual void begin(const QStringList &titles, const QStringList &fieldNames, int rows) = 0;
    virtual void row(const QVector<Cell> &cells) = 0;
    // Writes what is left; the file is complete afterwards.
    virtual void end() = 0;

protected:
    explicit GridExportWriter(QIODevice &device) : m_device(device) {}

    QByteArray &out() { return m_buffer; }
    // Appends text in UTF-8.
    void appendUtf8(QStringView text);
    // Appends text in UTF-8 when none of its characters needs a change, and tells whether it did.
    template <typename NeedsChange>
    bool appendPlain(QStringView text, NeedsChange needsChange)
    {
        for (const QChar c : text) {
            if (needsChange(c.unicode()))
                return false;
        }
        appendUtf8(text);
        return true;
    }
    // Hands the buffer to the device once it is large enough, or always.
    void flush(bool always = false);

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};
