/*
 * Wraps libzip to create a one-entry archive and to extract a whole archive within limits. zipFile
 * adds the file and sets deflate; the archive is only written by zip_close. extractAll checks
 * every directory entry's name and stated size against the limits before writing any file, then
 * counts the inflated bytes of each entry. Failures throw through fail, and every failure path
 * that has an archive handle open discards it first.
 */
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The limit is shown in MiB by shifting right 20 bits; for example, 2 GiB gives 2048.
QString tooLarge(const QString &archive, const ZipArchive::Limits &limits)
{
    return QStringLiteral("El archivo zip %1 descomprimido ocuparía más de %2 MB").arg(archive).arg(limits.maxTotalBytes >> 20);
}

bool isSafeEntryName(const QString &name)
{
    // Refuses an empty name, a leading slash or backslash, and a drive letter such as C: in the
    // first two characters.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    // Backslashes count as separators too, so a..b written with either separator is refused as
    // soon as one part is "..".
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}
}

void ZipArchive::zipFile(const QString &file, const QString &archive)
{
    if (!QFileInfo::exists(file))
        fail(QStringLiteral("No existe el archivo %1").arg(file));
    int error = 0;
    // ZIP_TRUNCATE replaces any existing archive with the same name.
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        fail(QStringLiteral("No se puede crear el archivo zip %1").arg(archive));
    zip_source_t *source = zip_source_file(za, QFile::encodeName(file).constData(), 0, -1);
    const QByteArray entry = QFileInfo(file).fileName().toUtf8();
    // A null source skips the add, so both failures share one cleanup path.
    zip_int64_t index = source ? zip_file_add(za, entry.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // The source is freed only when the add failed; once it has been added, the archive owns
        // it.
        if (source)
            zip_source_free(source);
        zip_discard(za);
        fail(QStringLiteral("No se puede añadir %1 al archivo zip").arg(file));
    }
    // zlib's default level: libzip would otherwise take the slowest, for a few percent less size.
    const zip_uint32_t defaultDeflateLevel = 6;
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, defaultDeflateLevel);
    // zip_close does the compressing and writing, and it frees the handle on success, so
    // zip_discard is called only when it fails.
    if (zip_close(za) != 0) {
        const QString message = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        fail(QStringLiteral("No se puede escribir el archivo zip %1: %2").arg(archive, message));
    }
}

void ZipArchive::extractAll(const QString &archive, const QString &folder, const Limits &limits)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!za)
        fail(QStringLiteral("No se puede abrir el archivo zip %1").arg(archive));
    // The guard discards the read-only handle on every exit, including each throw.
    const std::unique_ptr<zip_t, void (*)(zip_t *)> guard(za, zip_discard);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // This is checked before any entry is read, so an archive with too many entries is refused at
    // once.
    if (count > limits.maxEntries)
        fail(QStringLiteral("El archivo zip tiene demasiadas entradas (%1; como mucho %2)").arg(count).arg(limits.maxEntries));
    QStringList names;
    QList<zip_uint64_t> sizes;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry whose name or size is not given cannot be checked, so it counts as damage.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            fail(QStringLiteral("Archivo zip dañado: %1").arg(archive));
        const QString name = QString::fromUtf8(stat.name);
        if (!isSafeEntryName(name))
            fail(QStringLiteral("El archivo zip contiene una ruta no permitida: %1").arg(name));
        total += stat.size;
        // Each size is also tested alone, since adding a size close to 2^64 could wrap the total
        // back under the limit.
        if (stat.size > zip_uint64_t(limits.maxTotalBytes) || total > zip_uint64_t(limits.maxTotalBytes))
            fail(tooLarge(archive, limits));
        names << name;
        sizes << stat.size;
    }
    const QDir target(folder);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = names.at(int(i));
        const QString path = target.filePath(name);
        // Names ending in a slash are directory entries and only create folders.
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // Parent folders are made here because a file entry may come without its directory
        // entries.
        QDir().mkpath(QFileInfo(path).absolutePath());
        zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            fail(QStringLiteral("No se puede leer %1 del archivo zip").arg(name));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(zf);
            fail(QStringLiteral("No se puede escribir %1").arg(path));
        }
        // Closes the entry and deletes the partial file before throwing; QFile::remove closes the
        // open file first.
        const auto abandon = [&](const QString &message) {
            zip_fclose(zf);
            out.remove();
            fail(message);
        };
        char buffer[1 << 16];
        zip_int64_t n = 0;
        zip_uint64_t written = 0;
        // zip_fread returns 0 at the end and a negative count on a read error, which the check
        // after the loop reports as damage.
        while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
            written += zip_uint64_t(n);
            // The directory's sizes were checked: an entry may not inflate past its own.
            if (written > sizes.at(int(i)))
                abandon(tooLarge(archive, limits));
            if (out.write(buffer, n) != n)
                abandon(QStringLiteral("No se puede escribir %1").arg(path));
        }
        if (n < 0)
            abandon(QStringLiteral("Archivo zip dañado: %1").arg(archive));
        zip_fclose(zf);
    }
}
