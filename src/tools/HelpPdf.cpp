// fondalia-helppdf: makes the user guide "Ayuda.pdf" from its Markdown text at build time, so that the
// guide shipped beside the program always matches the text in docs/.
// Usage: fondalia-helppdf GUIDE.md OUTPUT.pdf (images named in the guide are read relative to it).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

namespace {
QTextStream err(stderr);

// Widest an image may be on the page, in the document's units (pixels at 96 dpi; A4 with 2 cm margins).
constexpr qreal MaximumImageWidth = 600;

// Loads every image that the guide names into the document, scaled down to the page width.
bool loadImages(QTextDocument &document, const QDir &folder)
{
    bool complete = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextImageFormat format = fragment.fragment().charFormat().toImageFormat();
            if (!format.isValid())
                continue;
            const QImage image(folder.filePath(format.name()));
            if (image.isNull()) {
                err << "No se puede leer la imagen " << folder.filePath(format.name()) << Qt::endl;
                complete = false;
                continue;
            }
            document.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const qreal width = qMin<qreal>(image.width(), MaximumImageWidth);
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return complete;
}
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "Uso: fondalia-helppdf GUIA.md SALIDA.pdf" << Qt::endl;
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "No se puede leer " << args.at(1) << Qt::endl;
        return 1;
    }
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
    if (!loadImages(document, QFileInfo(source).absoluteDir()))
        return 1;

    const QString target = args.at(2);
    QFile::remove(target);
    {
        QPdfWriter writer(target);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Fondalia Cloud: guía del usuario"));
        writer.setCreator(QStringLiteral("Fondalia Cloud"));
        document.print(&writer);
    }
    if (QFileInfo(target).size() == 0) {
        err << "No se pudo escribir " << target << Qt::endl;
        return 1;
    }
    return 0;
}
