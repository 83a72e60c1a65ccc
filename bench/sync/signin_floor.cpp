// The work a second device's sign-in cannot avoid, as a small native program without Qt: download the
// user's snapshot archive, unzip it, restore the database into an in-memory SQLite database and send one
// incremental query per table, following continuations. The whole process is the floor of
// `fondalia-admin sync`.
// Usage: signin_floor DATA_DIR USER [TABLE FILTER]..., with FONDALIA_CLOUD_ACCOUNT, FONDALIA_CLOUD_KEY,
// FONDALIA_TABLE_ENDPOINT and FONDALIA_BLOB_ENDPOINT set (scripts/services.sh writes them). With
// FONDALIA_TRACE_FILE set, it appends its steps there as the program does.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>
#include <zip.h>

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The four values main reads from the environment. key is the base64 text of the shared key, and
// the path part of each endpoint becomes part of the canonical resource that gets signed.
struct Settings {
    std::string account, key, tableEndpoint, blobEndpoint;
};

// "<steady clock in microseconds>\t<step>" lines, as the program's own trace.
void mark(const char *step)
{
    // The file is opened once, on the first call, and stays open for the rest of the process. When
    // the variable is unset or the file cannot be opened, every call returns without writing
    // anything.
    static std::FILE *trace = std::getenv("FONDALIA_TRACE_FILE") ? std::fopen(std::getenv("FONDALIA_TRACE_FILE"), "a") : nullptr;
    if (!trace)
        return;
    // The steady clock has an unspecified epoch, so only the differences between lines mean
    // anything.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(trace, "%lld\t%s\n", static_cast<long long>(now.count()), step);
    std::fflush(trace);
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    // An empty value counts as unset, so main stops before any network work and names the variable
    // in its message.
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

std::string base64(const unsigned char *bytes, int size)
{
    // Standard padded base64 needs 4 characters for each started group of 3 bytes. A 32-byte
    // digest gives 4 * 11 = 44 characters.
    std::string out(size_t(4 * ((size + 2) / 3)), '\0');
    // The string is cut to the length EVP_EncodeBlock returns, which leaves out its terminating
    // NUL.
    out.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes, size)));
    return out;
}

std::string sign(const Settings &settings, const std::string &stringToSign)
{
    std::string key(settings.key.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(key.data()),
                                 reinterpret_cast<const unsigned char *>(settings.key.data()), int(settings.key.size()));
    // EVP_DecodeBlock counts the padding as zero bytes, so one byte is removed for each trailing
    // '='. An 88-character key ending in "==" decodes to 66 bytes, and 88 - 85 - 1 = 2 is
    // subtracted, leaving 64.
    length -= int(settings.key.size() - settings.key.find_last_not_of('=') - 1);   // padding
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    HMAC(EVP_sha256(), key.data(), length, reinterpret_cast<const unsigned char *>(stringToSign.data()),
         stringToSign.size(), digest, &digestLength);
    // The Authorization value has the form "SharedKey account:signature", where the signature is
    // the base64 of the HMAC-SHA256 digest.
    return "SharedKey " + settings.account + ":" + base64(digest, int(digestLength));
}

std::string httpDate()
{
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The program never changes the C locale, so %a and %b produce English names. Each caller
    // computes this text once and puts the same string in both the header and the signed text.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// The path part of an endpoint ("http://127.0.0.1:1234/devstoreaccount1" gives "/devstoreaccount1").
std::string endpointPath(const std::string &endpoint)
{
    const size_t host = endpoint.find("://");
    const size_t path = endpoint.find('/', host == std::string::npos ? 0 : host + 3);
    return path == std::string::npos ? std::string() : endpoint.substr(path);
}

// status comes from libcurl and body from collectBody. The two continuation keys stay empty unless
// the matching header arrived.
struct Response {
    long status = 0;
    std::string body, nextPartition, nextRow;
};

size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    // libcurl may deliver the body in several pieces, and appending keeps them in order. Returning
    // any count other than size * count would make libcurl abort the transfer.
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

size_t collectHeader(char *data, size_t size, size_t count, void *target)
{
    auto *response = static_cast<Response *>(target);
    const std::string line(data, size * count);
    const auto take = [&](const char *name, std::string &value) {
        const std::string prefix = std::string(name) + ": ";
        // Header names are matched case-insensitively. The value is the line after the prefix with
        // its trailing CR LF cut off, so "x-ms-continuation-NextRowKey: r5\r\n" gives "r5".
        if (line.size() > prefix.size() && strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0)
            value = line.substr(prefix.size(), line.find_last_not_of("\r\n") + 1 - prefix.size());
    };
    take("x-ms-continuation-NextPartitionKey", response->nextPartition);
    take("x-ms-continuation-NextRowKey", response->nextRow);
    return size * count;
}

Response get(CURL *curl, const std::string &url, const std::vector<std::string> &headerLines)
{
    Response response;
    curl_slist *headers = nullptr;
    for (const std::string &line : headerLines)
        headers = curl_slist_append(headers, line.c_str());
    // The one handle is reused for every request, so each option this function depends on is set
    // again on every call.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // Only transport failures throw here. HTTP error statuses come back in status for the caller
    // to judge.
    if (code != CURLE_OK)
        throw std::runtime_error(curl_easy_strerror(code));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

std::string downloadSnapshot(CURL *curl, const Settings &settings, const std::string &user)
{
    const std::string date = httpDate();
    // The signed resource uses the user name unescaped, while the URL below uses it escaped.
    const std::string path = endpointPath(settings.blobEndpoint) + "/lastdb/" + user;
    // The verb line is followed by eleven empty standard header fields of the Shared Key scheme.
    // Date is empty because x-ms-date is sent. Then come the x-ms- headers in sorted order, and
    // last the account and resource path.
    const std::string stringToSign = "GET\n\n\n\n\n\n\n\n\n\n\n\nx-ms-date:" + date + "\nx-ms-version:2021-12-02\n/"
                                     + settings.account + path;
    char *name = curl_easy_escape(curl, user.c_str(), int(user.size()));
    const std::string url = settings.blobEndpoint + "/lastdb/" + name;
    curl_free(name);
    Response response = get(curl, url, {"x-ms-date: " + date, "x-ms-version: 2021-12-02", "Authorization: " + sign(settings, stringToSign)});
    if (response.status != 200)
        throw std::runtime_error("snapshot download answered " + std::to_string(response.status));
    return std::move(response.body);
}

// Only the archive's first entry is read, whole and into memory, and it is written into the folder
// under its own name. main then opens DB.db, so that entry must carry that name.
void unzip(const std::string &archive, const std::string &folder)
{
    int error = 0;
    zip_t *zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        throw std::runtime_error("cannot open the archive");
    zip_stat_t stat;
    zip_stat_index(zip, 0, 0, &stat);
    const std::string name = stat.name;
    std::vector<char> bytes(stat.size);
    zip_file_t *entry = zip_fopen_index(zip, 0, 0);
    if (!entry || zip_fread(entry, bytes.data(), bytes.size()) != zip_int64_t(bytes.size()))
        throw std::runtime_error("cannot read the archive's entry");
    zip_fclose(entry);
    zip_close(zip);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before restore opens it.
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// An online backup copies every page of the read-only snapshot into an in-memory database; -1
// copies everything in one step. The caller owns the returned handle.
sqlite3 *restore(const std::string &file)
{
    sqlite3 *memory = nullptr, *source = nullptr;
    sqlite3_open(":memory:", &memory);
    if (sqlite3_open_v2(file.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the snapshot");
    sqlite3_backup *backup = sqlite3_backup_init(memory, "main", source, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        throw std::runtime_error("cannot restore the snapshot");
    sqlite3_backup_finish(backup);
    sqlite3_close(source);
    return memory;
}

// Pages through one table, following continuation keys until none come back. Each page's body is
// received and discarded, because only the cost of the requests is measured.
void query(CURL *curl, const Settings &settings, const std::string &table, const std::string &filter)
{
    std::string nextPartition, nextRow;
    do {
        const auto escaped = [curl](const std::string &text) {
            char *value = curl_easy_escape(curl, text.c_str(), int(text.size()));
            std::string result(value);
            curl_free(value);
            return result;
        };
        // $top caps each page at 1000 entities, so larger results arrive across several continued
        // requests.
        std::string url = settings.tableEndpoint + "/" + table + "()?$filter=" + escaped(filter) + "&$top=1000";
        if (!nextRow.empty())
            url += "&NextPartitionKey=" + escaped(nextPartition) + "&NextRowKey=" + escaped(nextRow);
        const std::string date = httpDate();
        // The Table Shared Key string is the verb, an empty Content-MD5, an empty Content-Type,
        // the date and the resource. The query string is not part of it.
        const std::string stringToSign =
            "GET\n\n\n" + date + "\n/" + settings.account + endpointPath(settings.tableEndpoint) + "/" + table + "()";
        const Response response = get(curl, url,
                                      {"x-ms-date: " + date, "x-ms-version: 2021-12-02",
                                       "Accept: application/json;odata=minimalmetadata", "DataServiceVersion: 3.0",
                                       "MaxDataServiceVersion: 3.0;NetFx", "Authorization: " + sign(settings, stringToSign)});
        if (response.status != 200)
            throw std::runtime_error(table + " answered " + std::to_string(response.status));
        nextPartition = response.nextPartition;
        nextRow = response.nextRow;
    } while (!nextRow.empty());
}
}

int main(int argc, char *argv[])
{
    // Requires the program name, DATA_DIR, USER and then whole TABLE FILTER pairs, so argc must be
    // odd and at least 3. For example, 5 is accepted and 4 is refused.
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: signin_floor DATA_DIR USER [TABLE FILTER]...\n");
        return 2;
    }
    try {
        // All four variables are read before any network work. A missing one throws and ends with
        // exit code 1.
        const Settings settings{environment("FONDALIA_CLOUD_ACCOUNT"), environment("FONDALIA_CLOUD_KEY"),
                                environment("FONDALIA_TABLE_ENDPOINT"), environment("FONDALIA_BLOB_ENDPOINT")};
        const std::string folder = argv[1];
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURL *curl = curl_easy_init();
        // The start is marked after the setup, so the trace covers only the measured steps.
        mark("process start");
        const std::string archive = folder + "/DB.zip";
        // The temporary stream is closed at the end of this statement, so the archive is complete
        // before unzip reads it.
        std::ofstream(archive, std::ios::binary) << downloadSnapshot(curl, settings, argv[2]);
        mark("snapshot download");
        unzip(archive, folder);
        mark("snapshot unzip");
        sqlite3 *database = restore(folder + "/DB.db");
        mark("snapshot restore");
        // The pairs run in order on the same handle, and the i + 1 < argc guard keeps each table
        // paired with its filter.
        for (int i = 3; i + 1 < argc; i += 2)
            query(curl, settings, argv[i], argv[i + 1]);
        // A single mark covers all the queries together.
        mark("incremental queries");
        sqlite3_close(database);
        curl_easy_cleanup(curl);
    } catch (const std::exception &e) {
        // Errors exit with 1, distinct from 2 for bad usage and 0 for success.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
