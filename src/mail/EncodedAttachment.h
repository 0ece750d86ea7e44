#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class QFile;

// A name without blanks of at most 10 bytes stays; any other is trimmed and cut to
// its first 7 and its last 4 bytes (taken independently, so short names overlap).
std::string ShortName(std::string_view fileName);

// One attached file, given out base64-encoded a piece at a time. A file is read a
// block at a time as its pieces are taken, so however big it is, only a block of
// it is ever held in memory.
class CEncodedAttachment {
public:
    // Bytes read from the file at once: whole base64 lines, so that each block
    // encodes on its own.
    static constexpr std::size_t kReadBlock = 1024 * 57;

    CEncodedAttachment();
    ~CEncodedAttachment();
    CEncodedAttachment(const CEncodedAttachment&) = delete;
    CEncodedAttachment& operator=(const CEncodedAttachment&) = delete;

    // Opens the file and notes its size; a second load first drops the previous
    // file. False when the file cannot be opened (the caller tells the user).
    bool LoadFromFile(const QString& path);

    // The path as it was loaded, as bytes of the file system (for messages).
    const std::string& Path() const { return path_; }
    // The file's name without its folder, as bytes of the file system.
    const std::string& FileName() const { return fileName_; }
    // The name cut short as ShortName cuts it. The part header carries the whole
    // FileName: a cut name loses its extension or stops being the file's name.
    std::string ShortName() const { return ::ShortName(fileName_); }

    // The length of the whole encoded text; 0 once released.
    std::size_t EncodedLength() const { return length_; }
    // The next piece of the encoded text, at most max bytes, valid until the next
    // call; empty once all of it has been given. False when the file could not be
    // read, or ended before the size it had when it was loaded: what was given
    // so far is not the file.
    bool NextEncoded(std::size_t max, std::string_view& piece);
    // Closes the file and frees the text once it has been written.
    void Release();

    // An attachment whose content is in memory already, for tests that need no file.
    void SetEncoded(std::string fileName, std::string_view content);

private:
    // Reads and encodes the next block of the file after what is still pending.
    bool ReadBlock();

    std::string path_;
    std::string fileName_;
    std::unique_ptr<QFile> file_;
    std::size_t unread_ = 0; // bytes of the file not read yet
    std::size_t length_ = 0;
    std::string encoded_; // pending encoded text from taken_ on
    std::size_t taken_ = 0;
    std::string block_;
};
