/*
 * Turns a file or in-memory content into base64 mail lines and hands them out in pieces, reading
 * the file block by block only as pieces are asked for. LoadFromFile opens the file and works out
 * the encoded length. NextEncoded then refills the encoded buffer through ReadBlock until the file
 * is used up. Release ends any of these states and frees the buffers.
 */
#include "mail/EncodedAttachment.h"

#include "mail/Base64.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Where the character after the first count characters starts: UTF-8 continuation
// bytes belong to the character before them, so a name is never cut inside one.
std::size_t AfterCharacters(std::string_view text, std::size_t count) {
    // Returns the byte index where character number count (from zero) starts, or the text's size
    // when there are fewer characters.
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (seen++ == count)
            break;
    }
    return at;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

std::string ShortName(std::string_view fileName) {
    // Names up to ten characters with no space are shown unchanged.
    if (fileName.find(' ') == std::string_view::npos && CharacterCount(fileName) <= 10)
        return std::string(fileName);
    std::size_t from = 0;
    std::size_t to = fileName.size();
    while (from < to && IsWhiteSpace(fileName[from]))
        ++from;
    while (to > from && IsWhiteSpace(fileName[to - 1]))
        --to;
    const std::string_view trimmed = fileName.substr(from, to - from);
    const std::size_t characters = CharacterCount(trimmed);
    const std::size_t tailStart =
        AfterCharacters(trimmed, characters - std::min<std::size_t>(4, characters));
    // The first seven characters plus the last four: "annual report.pdf" has 17 characters, so the
    // tail starts at character 13 and the result is "annual " + ".pdf".
    return std::string(trimmed.substr(0, AfterCharacters(trimmed, 7))) +
           std::string(trimmed.substr(tailStart));
}

CEncodedAttachment::CEncodedAttachment() = default;
CEncodedAttachment::~CEncodedAttachment() = default;

bool CEncodedAttachment::LoadFromFile(const QString& path) {
    Release();
    // Both names are set before any check, so they stay set even when loading fails.
    path_ = QFile::encodeName(path).toStdString();
    const QFileInfo info(path);
    fileName_ = QFile::encodeName(info.fileName()).toStdString();
    if (!info.isFile())
        return false;
    // Unbuffered: the blocks are big enough, and a second copy would only cost.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    unread_ = std::size_t(file->size());
    // The length is known before any byte is encoded, because the file is encoded lazily.
    length_ = EncodedBase64Size(unread_);
    file_ = std::move(file);
    return true;
}

bool CEncodedAttachment::NextEncoded(std::size_t max, std::string_view& piece) {
    piece = {};
    // Consumed bytes are dropped only when a refill is due, so the buffer holds no more than what
    // is unread plus one block.
    if (file_ && encoded_.size() - taken_ < max) {
        encoded_.erase(0, taken_);
        taken_ = 0;
        while (file_ && encoded_.size() < max)
            if (!ReadBlock())
                return false;
    }
    // The piece points into encoded_ and stays valid only until the next call. Once the file is
    // done and everything is taken, it is empty while the call still returns true.
    piece = std::string_view(encoded_).substr(taken_, max);
    taken_ += piece.size();
    return true;
}

bool CEncodedAttachment::ReadBlock() {
    const std::size_t want = std::min(kReadBlock, unread_);
    block_.resize(want);
    for (std::size_t got = 0; got < want;) {
        // Reads loop because one read may return fewer bytes than asked for.
        const qint64 read = file_->read(block_.data() + got, qint64(want - got));
        if (read <= 0) {
            // A read error, or the file got shorter since it was loaded.
            Release();
            return false;
        }
        got += std::size_t(read);
    }
    AppendBase64Lines(block_, encoded_);
    unread_ -= want;
    if (unread_ == 0) {
        // Closing the file after the last block makes NextEncoded stop refilling. An empty file
        // gets here on the first refill, with a block of zero bytes.
        encoded_ += "\r\n";
        file_.reset();
    }
    return true;
}

void CEncodedAttachment::SetEncoded(std::string fileName, std::string_view content) {
    Release();
    path_ = fileName;
    fileName_ = std::move(fileName);
    encoded_ = EncodeBase64Lines(content);
    length_ = encoded_.size();
}

void CEncodedAttachment::Release() {
    file_.reset();
    unread_ = 0;
    length_ = 0;
    // Swapping with an empty string gives back the memory, which clear need not do.
    std::string().swap(encoded_);
    taken_ = 0;
    std::string().swap(block_);
}
