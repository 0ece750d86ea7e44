#include "mail/EncodedAttachment.h"

#include "mail/Base64.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Where the character after the first count characters starts: UTF-8 continuation
// bytes belong to the character before them, so a name is never cut inside one.
std::size_t AfterCharacters(std::string_view text, std::size_t count) {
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
    return std::string(trimmed.substr(0, AfterCharacters(trimmed, 7))) +
           std::string(trimmed.substr(tailStart));
}

bool CEncodedAttachment::LoadFromFile(const QString& path) {
    Release();
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    SetEncoded(QFile::encodeName(info.fileName()).toStdString(),
               std::string_view(content.constData(), std::size_t(content.size())));
    return true;
}

void CEncodedAttachment::SetEncoded(std::string fileName, std::string_view content) {
    fileName_ = std::move(fileName);
    encoded_ = EncodeBase64Lines(content);
}

void CEncodedAttachment::Release() {
    std::string().swap(encoded_);
}
