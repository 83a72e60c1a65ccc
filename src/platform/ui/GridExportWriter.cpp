/*
 * Picks the writer class for an export format and gives every writer one output buffer that
 * reaches the device in large pieces, so the many small appends of a row do not each hit the
 * device. Subclasses append to out() or through appendUtf8, call flush() after each row and
 * flush(true) in end() so the rest is written.
 */
#include "GridExportWriter.h"

#include "DataError.h"
#include "HtmlGridExport.h"
#include "SylkGridExport.h"
#include "TextGridExport.h"
#include "XmlGridExport.h"

#include <QIODevice>

namespace {
// 64 KiB: flush() without always waits until the buffer holds at least this many bytes.
constexpr qsizetype FlushSize = 1 << 16;
}

std::unique_ptr<GridExportWriter> GridExportWriter::create(Format format, QIODevice &device)
{
    switch (format) {
    case Format::Sylk:
        return std::make_unique<SylkGridExport>(device);
    case Format::Text:
        return std::make_unique<TextGridExport>(device);
    case Format::Xml:
        return std::make_unique<XmlGridExport>(device);
    case Format::Html:
        break;
    }
    // Html, and any value outside the enum, falls through to the HTML writer.
    return std::make_unique<HtmlGridExport>(device);
}

QString GridExportWriter::extension(Format format)
{
    switch (format) {
    case Format::Sylk:
        return QStringLiteral("slk");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Xml:
        return QStringLiteral("xml");
    case Format::Html:
        break;
    }
    return QStringLiteral("html");
}

GridExportWriter::~GridExportWriter() = default;

// Returns without writing when the buffer is empty, or when always is false and it holds less than
// FlushSize; a short write throws DataError before the buffer is cleared.
void GridExportWriter::flush(bool always)
{
    if (m_buffer.isEmpty() || (!always && m_buffer.size() < FlushSize))
        return;
    if (m_device.write(m_buffer) != m_buffer.size())
        throw DataError(m_device.errorString());
    m_buffer.resize(0);   // keeps the space for the next rows
}

void GridExportWriter::appendUtf8(QStringView text)
{
    const qsizetype at = m_buffer.size();
    // Grows by the encoder's upper bound for text.size() UTF-16 units, encodes straight into that
    // space, then shrinks to where the encoder stopped.
    m_buffer.resize(at + m_utf8.requiredSpace(text.size()));
    const char *end = m_utf8.appendToBuffer(m_buffer.data() + at, text);
    m_buffer.resize(end - m_buffer.constData());
}
