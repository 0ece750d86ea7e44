#include "mail/EncodedAttachment.h"

#include "mail/Base64.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::string ShortName(std::string_view fileName) {
    if (fileName.find(' ') == std::string_view::npos && fileName.size() <= 10)
        return std::string(fileName);
    std::size_t from = 0;
    std::size_t to = fileName.size();
    while (from < to && IsWhiteSpace(fileName[from]))
        ++from;
    while (to > from && IsWhiteSpace(fileName[to - 1]))
        --to;
    const std::string_view trimmed = fileName.substr(from, to - from);
    const std::size_t tail = std::min<std::size_t>(4, trimmed.size());
    return std::string(trimmed.substr(0, 7)) + std::string(trimmed.substr(trimmed.size() - tail));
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
