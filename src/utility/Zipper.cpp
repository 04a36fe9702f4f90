#include "utility/Zipper.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include <stdexcept>
#include <string>

namespace gantrel::utility {

namespace {

constexpr zip_int64_t kChunk = 4096;

std::string errorText(zip_error_t* error)
{
    return zip_error_strerror(error);
}

struct ArchiveCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct FileCloser
{
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};

void invertRanges(QByteArray& data, qsizetype end, qsizetype count)
{
    // Inverts the first count bytes and the count bytes just before position end.
    for (qsizetype i = 0; i < count; ++i) {
        data[end - 1 - i] = static_cast<char>(~static_cast<unsigned char>(data[end - 1 - i]));
        data[i] = static_cast<char>(~static_cast<unsigned char>(data[i]));
    }
}

// Enforces the caps on one entry's content as it grows.
class SizeGuard
{
public:
    SizeGuard(const ZipperLimits& limits, std::uint64_t& total, const std::string& name)
        : m_limits(limits), m_total(total), m_name(name)
    {
    }
    void add(std::uint64_t entrySizeNow, std::uint64_t grown)
    {
        if (entrySizeNow > m_limits.maxEntrySize)
            throw ZipperError("Entry \"" + m_name + "\" is larger than " + std::to_string(m_limits.maxEntrySize)
                              + " bytes");
        m_total += grown;
        if (m_total > m_limits.maxTotalSize)
            throw ZipperError("The archive unpacks to more than " + std::to_string(m_limits.maxTotalSize) + " bytes");
    }

private:
    const ZipperLimits& m_limits;
    std::uint64_t& m_total;
    const std::string& m_name;
};

// The most an entry of at most entryCap bytes can take stored: deflate's worst-case growth
// plus room for an encryption header and trailer.
zip_uint64_t storedCap(std::uint64_t entryCap)
{
    return entryCap + (entryCap >> 12) + (entryCap >> 14) + 256;
}

bool knownEncryption(std::uint16_t method)
{
    return method == ZIP_EM_NONE || method == ZIP_EM_TRAD_PKWARE || method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192
           || method == ZIP_EM_AES_256;
}

QByteArray readAll(zip_file_t* file, const std::string& name, SizeGuard* guard)
{
    QByteArray content;
    char buffer[kChunk];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, kChunk);
        if (got < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file));
            if (code == ZIP_ER_CRC)
                throw ZipperError("Entry \"" + name + "\" is damaged or the password is wrong (CRC error)");
            throw ZipperError("Cannot read entry \"" + name + "\": " + zip_file_strerror(file));
        }
        if (got == 0)
            break;
        if (guard)
            guard->add(static_cast<std::uint64_t>(content.size()) + static_cast<std::uint64_t>(got),
                       static_cast<std::uint64_t>(got));
        content.append(buffer, static_cast<qsizetype>(got));
    }
    return content;
}

// The enciphered bytes of an entry, exactly its stored size. The read stops at that size
// without asking for the end: libzip 1.7 would check the (absent) CRC over the raw bytes there.
QByteArray readRaw(zip_file_t* file, const zip_stat_t& st, const std::string& name)
{
    if (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size > static_cast<zip_uint64_t>(std::numeric_limits<int>::max()))
        throw ZipperError("Entry \"" + name + "\" has no usable stored size");
    QByteArray raw(static_cast<qsizetype>(st.comp_size), '\0');
    qsizetype done = 0;
    while (done < raw.size()) {
        const zip_int64_t got = zip_fread(file, raw.data() + done, static_cast<zip_uint64_t>(raw.size() - done));
        if (got <= 0)
            throw ZipperError("Entry \"" + name + "\" is damaged (truncated data)");
        done += static_cast<qsizetype>(got);
    }
    return raw;
}

// WinZip AES entries of the AE-2 kind carry no CRC (their HMAC protects them); libzip before 1.9
// still checks the empty CRC and fails on them. Such entries are read raw and opened here:
// PBKDF2-HMAC-SHA1 (1000 rounds) gives the AES key, the HMAC key and the password check value;
// the data is AES in counter mode with a little-endian counter from 1, followed by 10 bytes of
// HMAC-SHA1 over the enciphered data.
QByteArray decryptWinZipAes(const QByteArray& raw, std::uint16_t method, const QByteArray& password,
                            const std::string& name)
{
    const int keyLength = method == ZIP_EM_AES_128 ? 16 : method == ZIP_EM_AES_192 ? 24 : 32;
    const int saltLength = keyLength / 2; // 8, 12 or 16 bytes
    constexpr int kMacLength = 10;
    if (raw.size() < saltLength + 2 + kMacLength)
        throw ZipperError("Entry \"" + name + "\" is damaged (too short for its encryption)");

    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    std::vector<unsigned char> derived(static_cast<std::size_t>(2 * keyLength + 2));
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()), bytes, saltLength, 1000,
                               static_cast<int>(derived.size()), derived.data())
        != 1)
        throw ZipperError("Cannot derive the key of entry \"" + name + "\"");
    if (derived[static_cast<std::size_t>(2 * keyLength)] != bytes[saltLength]
        || derived[static_cast<std::size_t>(2 * keyLength + 1)] != bytes[saltLength + 1])
        throw ZipperError("Wrong password for entry \"" + name + "\"");

    const unsigned char* cipher = bytes + saltLength + 2;
    const std::size_t cipherLength = static_cast<std::size_t>(raw.size() - saltLength - 2 - kMacLength);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (HMAC(EVP_sha1(), derived.data() + keyLength, keyLength, cipher, cipherLength, mac, &macLength) == nullptr
        || CRYPTO_memcmp(mac, cipher + cipherLength, kMacLength) != 0)
        throw ZipperError("Entry \"" + name + "\" is damaged or the password is wrong (authentication failed)");

    const EVP_CIPHER* ecb = keyLength == 16   ? EVP_aes_128_ecb()
                            : keyLength == 24 ? EVP_aes_192_ecb()
                                              : EVP_aes_256_ecb();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), ecb, nullptr, derived.data(), nullptr) != 1)
        throw ZipperError("Cannot set up the decryption of entry \"" + name + "\"");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

    QByteArray plain(static_cast<qsizetype>(cipherLength), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    constexpr std::size_t kBlocks = 256;
    unsigned char counters[kBlocks * 16];
    unsigned char stream[kBlocks * 16];
    std::uint64_t counter = 1;
    for (std::size_t done = 0; done < cipherLength;) {
        const std::size_t chunk = std::min(cipherLength - done, kBlocks * 16);
        const std::size_t blocks = (chunk + 15) / 16;
        std::memset(counters, 0, blocks * 16);
        for (std::size_t b = 0; b < blocks; ++b, ++counter)
            for (int k = 0; k < 8; ++k)
                counters[b * 16 + static_cast<std::size_t>(k)] = static_cast<unsigned char>(counter >> (8 * k));
        int produced = 0;
        if (EVP_EncryptUpdate(ctx.get(), stream, &produced, counters, static_cast<int>(blocks * 16)) != 1)
            throw ZipperError("Cannot decrypt entry \"" + name + "\"");
        for (std::size_t k = 0; k < chunk; ++k)
            out[done + k] = cipher[done + k] ^ stream[k];
        done += chunk;
    }
    return plain;
}

QByteArray inflateRaw(const QByteArray& compressed, const std::string& name, SizeGuard& guard)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw ZipperError("Cannot inflate entry \"" + name + "\"");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char buffer[kChunk];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw ZipperError("Entry \"" + name + "\" is damaged (inflate failed)");
        }
        const auto got = static_cast<qsizetype>(sizeof buffer - zs.avail_out);
        if (got == 0 && rc == Z_OK && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw ZipperError("Entry \"" + name + "\" is damaged (truncated data)");
        }
        try {
            guard.add(static_cast<std::uint64_t>(out.size() + got), static_cast<std::uint64_t>(got));
        } catch (...) {
            inflateEnd(&zs);
            throw;
        }
        out.append(buffer, got);
    }
    inflateEnd(&zs);
    return out;
}

} // namespace

void Zipper::unwrap(QByteArray& data)
{
    const qsizetype n = data.size();
    if (n == 0)
        throw std::out_of_range("Wrapped archive is empty: it has no count byte");
    qsizetype k = static_cast<std::int8_t>(data[n - 1]);
    if (k > n - 1)
        k = n - 1;
    if (k >= 1)
        invertRanges(data, n - 1, k);
    data.truncate(n - 1);
}

void Zipper::wrap(QByteArray& data, std::int8_t count)
{
    const qsizetype m = data.size();
    qsizetype k = count;
    if (k > m)
        k = m;
    if (k >= 1)
        invertRanges(data, m, k);
    data.append(static_cast<char>(count));
}

QHash<QString, QByteArray> Zipper::unPack(const QByteArray& data, const QString& password, bool wrapped,
                                          const Limits& limits)
{
    QByteArray copy = data;
    return unPack(copy, password, wrapped, limits);
}

QHash<QString, QByteArray> Zipper::unPack(const std::filesystem::path& file, const QString& password, bool wrapped,
                                          const Limits& limits)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        throw ZipperError("Cannot read the archive " + file.string() + ": " + f.errorString().toStdString());
    // A wrapped or plain archive is never larger than what it may unpack to plus its headers;
    // refuse files beyond the total cap before reading them into memory.
    if (static_cast<std::uint64_t>(f.size()) > limits.maxTotalSize + 1)
        throw ZipperError("The archive " + file.string() + " is too large");
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ZipperError("Cannot read the archive " + file.string() + ": " + f.errorString().toStdString());
    return unPack(bytes, password, wrapped, limits);
}

QHash<QString, QByteArray> Zipper::unPack(QByteArray& data, const QString& password, bool wrapped, const Limits& limits)
{
    if (wrapped)
        unwrap(data);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &error);
    if (source == nullptr) {
        const std::string msg = errorText(&error);
        zip_error_fini(&error);
        throw ZipperError("Cannot open the archive: " + msg);
    }
    zip_t* raw = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (raw == nullptr) {
        zip_source_free(source);
        const std::string msg = errorText(&error);
        zip_error_fini(&error);
        throw ZipperError("Cannot open the archive: " + msg);
    }
    zip_error_fini(&error);
    std::unique_ptr<zip_t, ArchiveCloser> archive(raw);

    if (!password.isEmpty()) {
        const QByteArray pw = password.toUtf8();
        if (zip_set_default_password(archive.get(), pw.constData()) != 0)
            throw ZipperError("Cannot set the archive password");
    }

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        throw ZipperError("Cannot read the archive's entries");
    if (static_cast<std::uint64_t>(count) > limits.maxEntries)
        throw ZipperError("The archive has too many entries (" + std::to_string(count) + ")");

    QHash<QString, QByteArray> entries;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (rawName == nullptr)
            throw ZipperError("Cannot read the name of entry " + std::to_string(i) + ": " + zip_strerror(archive.get()));
        const QString name = QString::fromUtf8(rawName);
        const std::string shown = name.toStdString();

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            if (st.size > limits.maxEntrySize)
                throw ZipperError("Entry \"" + shown + "\" is too large (" + std::to_string(st.size) + " bytes)");
            if (total + st.size > limits.maxTotalSize)
                throw ZipperError("The archive unpacks to more than " + std::to_string(limits.maxTotalSize) + " bytes");
        }

        // Nothing is allocated by a declared size: a stored size beyond the archive itself or
        // beyond what an entry within the cap can take compressed is a damaged or hostile entry.
        if (st.valid & ZIP_STAT_COMP_SIZE) {
            if (st.comp_size > static_cast<zip_uint64_t>(data.size()))
                throw ZipperError("Entry \"" + shown + "\" is damaged (its stored size exceeds the archive)");
            if (st.comp_size > storedCap(limits.maxEntrySize))
                throw ZipperError("Entry \"" + shown + "\" is too large (" + std::to_string(st.comp_size)
                                  + " bytes stored)");
        }
        // libzip is asked to open only what it can decipher; others are refused up front.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && !knownEncryption(st.encryption_method))
            throw ZipperError("Entry \"" + shown + "\" uses an encryption method that is not supported");

        SizeGuard guard(limits, total, shown);
        const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
                         && (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192
                             || st.encryption_method == ZIP_EM_AES_256);
        const bool aesWithoutCrc = aes && (st.valid & ZIP_STAT_CRC) && st.crc == 0 && st.size != 0;
        const zip_flags_t openFlags = aesWithoutCrc ? ZIP_FL_ENCRYPTED : 0;

        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), openFlags));
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(archive.get()));
            if (code == ZIP_ER_WRONGPASSWD)
                throw ZipperError("Wrong password for entry \"" + shown + "\"");
            if (code == ZIP_ER_NOPASSWD)
                throw ZipperError("Entry \"" + shown + "\" is protected and no password was given");
            throw ZipperError("Cannot open entry \"" + shown + "\": " + zip_strerror(archive.get()));
        }

        QByteArray content;
        if (!aesWithoutCrc) {
            // The declared size may lie: the caps are enforced on what actually inflates.
            content = readAll(file.get(), shown, &guard);
        } else {
            if (password.isEmpty())
                throw ZipperError("Entry \"" + shown + "\" is protected and no password was given");
            const QByteArray raw = readRaw(file.get(), st, shown);
            const QByteArray plain = decryptWinZipAes(raw, st.encryption_method, password.toUtf8(), shown);
            if (st.comp_method == ZIP_CM_STORE) {
                guard.add(static_cast<std::uint64_t>(plain.size()), static_cast<std::uint64_t>(plain.size()));
                content = plain;
            } else if (st.comp_method == ZIP_CM_DEFLATE) {
                content = inflateRaw(plain, shown, guard);
            } else {
                throw ZipperError("Entry \"" + shown + "\" uses a compression method that is not supported");
            }
            if (static_cast<std::uint64_t>(content.size()) != st.size)
                throw ZipperError("Entry \"" + shown + "\" is damaged (size mismatch)");
        }
        entries.insert(name, content);
    }
    return entries;
}

} // namespace gantrel::utility
