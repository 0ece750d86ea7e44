/*
 * Show runs on the owner's thread and builds a Key from the path, the fit box and the file stamp
 * to decide whether the picture is current, remembered, or must be decoded. A decode request waits
 * in queued_, where a newer request replaces an older one. One worker thread, started on first
 * use, runs the decoder outside the lock and posts each result back as a queued call to Finish.
 * Finish stores the result in the six-entry recently-used list and emits Changed only while the
 * request is still the one waiting. The destructor stops and joins the worker.
 */
#include "display/PictureLoader.h"

#include <sys/stat.h>

CPictureLoader::CPictureLoader(QObject* parent) : QObject(parent), decoder_(DecodeCardImage) {}

CPictureLoader::~CPictureLoader() {
    {
        const std::lock_guard lock(mutex_);
        // The flag is set under the lock so the worker's wait predicate sees it; a decode already
        // running finishes before the worker checks it.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void CPictureLoader::SetDecoder(Decoder decoder) {
    const std::lock_guard lock(mutex_);
    decoder_ = std::move(decoder);
}

CPictureLoader::FileStamp CPictureLoader::StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true,
            std::uint64_t(info.st_dev),
            std::uint64_t(info.st_ino),
            std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec),
            std::int64_t(info.st_mtim.tv_nsec)};
}

CPictureLoader::State CPictureLoader::Show(const std::string& path, PictureBox fit) {
    // After Forget, even an identical path and box count as a new request.
    const bool same = !forgotten_ && path == current_.path && fit.width == current_.fit.width &&
                      fit.height == current_.fit.height;
    forgotten_ = false;
    // A repeated request that is pending or ready returns without touching the disk; only a
    // failure goes on to stat the file again.
    if (same && state_ != State::Failed)
        return state_;
    if (path.empty()) {
        current_ = {};
        state_ = State::None;
        image_ = QImage();
        return state_;
    }
    Key key{path, fit, StampOf(path)};
    if (same && key == current_)
        return state_; // failed, and the file is as it was

    current_ = key;
    for (auto it = remembered_.begin(); it != remembered_.end(); ++it) {
        if (it->key == key) {
            // splice moves the hit to the front without copying it, which keeps the list ordered
            // from most recently used.
            remembered_.splice(remembered_.begin(), remembered_, it);
            image_ = it->image;
            state_ = image_.isNull() ? State::Failed : State::Ready;
            return state_;
        }
    }
    image_ = QImage();
    state_ = State::Pending;
    // image_ is cleared first, so Image() is null while the decode is pending.
    Start(std::move(key));
    return state_;
}

void CPictureLoader::Start(Key key) {
    {
        const std::lock_guard lock(mutex_);
        // Any request the worker has not yet taken is replaced here.
        queued_ = std::move(key);
        if (!worker_.joinable())
            worker_ = std::thread(&CPictureLoader::Work, this);
    }
    wake_.notify_one();
}

void CPictureLoader::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || queued_.has_value(); });
        if (stopping_)
            return;
        Key key = std::move(*queued_);
        queued_.reset();
        // The decoder is copied under the lock, so a SetDecoder call made during a decode does not
        // affect the one already running.
        const Decoder decoder = decoder_;
        lock.unlock();
        // The decode runs without the lock, so Start can queue the next request meanwhile.
        CardImage result = decoder(key.path, key.fit);
        // The window lives until this thread is joined, so the call always finds it.
        QMetaObject::invokeMethod(
            this, [this, key = std::move(key), result = std::move(result)] { Finish(key, result); },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void CPictureLoader::Finish(const Key& key, const CardImage& result) {
    // Any earlier entry for the same key is removed first, so a key never appears twice in the
    // list.
    remembered_.remove_if([&key](const Remembered& known) { return known.key == key; });
    remembered_.push_front({key, result.image});
    if (remembered_.size() > kRemembered)
        remembered_.pop_back();
    // A result for an older request still goes into the list but leaves the shown picture alone.
    if (!(key == current_) || state_ != State::Pending)
        return;
    image_ = result.image;
    state_ = image_.isNull() ? State::Failed : State::Ready;
    emit Changed();
}
