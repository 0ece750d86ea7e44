#pragma once

#include "display/CardImage.h"

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Decodes the card's picture on a worker thread, so that a large or broken file
// never holds up the window, and remembers what it got for each file: a picture is
// decoded once, and a file that fails is not tried again until it changes.
class CPictureLoader : public QObject {
    Q_OBJECT

public:
    enum class State { None, Pending, Ready, Failed };
    using Decoder = std::function<CardImage(const std::string& path, PictureBox fit)>;

    explicit CPictureLoader(QObject* parent = nullptr);
    // Waits for a decode under way to end.
    ~CPictureLoader() override;

    // For tests: what decodes a file, DecodeCardImage unless replaced.
    void SetDecoder(Decoder decoder);

    // A new selection: the next Show looks at the file again, even for the same name.
    void Forget() { forgotten_ = true; }

    // The picture for path, fitted in fit: ready at once when this file was decoded
    // before, otherwise a decode starts and Changed follows when it ends. Asked again
    // with the same path, a failed file is looked at once more and decoded again only
    // if it changed since. An empty path is no picture.
    State Show(const std::string& path, PictureBox fit);

    State Current() const { return state_; }
    // The decoded picture; null unless Ready.
    QImage Image() const { return image_; }

signals:
    // The picture Show last asked for is ready or has failed.
    void Changed();

private:
    // What tells a changed file from the one decoded before.
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Key {
        std::string path;
        PictureBox fit;
        FileStamp stamp;
        friend bool operator==(const Key& a, const Key& b) {
            return a.path == b.path && a.fit.width == b.fit.width && a.fit.height == b.fit.height &&
                   a.stamp == b.stamp;
        }
    };
    struct Remembered {
        Key key;
        QImage image;
    };

    static FileStamp StampOf(const std::string& path);
    void Start(Key key);
    void Finish(const Key& key, const CardImage& result);
    void Work();

    static constexpr std::size_t kRemembered = 6;

    bool forgotten_ = true;
    Key current_;
    State state_ = State::None;
    QImage image_;
    // Most recently used first; a failure is remembered with a null image.
    std::list<Remembered> remembered_;

    // Shared with the worker. Only the newest request waits: stepping through a
    // list quickly must not queue a decode for every entry passed.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Key> queued_;
    Decoder decoder_;
    bool stopping_ = false;
    std::thread worker_;
};
