/*
 * Downloads an http or https stream with libcurl on a thread of its own and passes the sound to a
 * reader through a buffer guarded by one mutex. open() has startDownload() set up the transfer and
 * start run(), then waits until header() has accepted a final answer. A playlist answer is read to
 * text first, and its first stream is opened in its place. From then on body() fills the buffer,
 * taking inline metadata out, and read() empties it. When the buffer is full the transfer pauses
 * until read() makes room, and destroying the stream joins the thread.
 */
#include "audio/net/NetStream.h"

#include "audio/net/Icy.h"
#include "audio/net/Playlist.h"
#include "audio/net/Proxy.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <system_error>

namespace audio::net {

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init once, before any thread uses libcurl.
void globalInit() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait here until curl_global_init has returned.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// The cast matters: tolower is undefined for negative values, which a plain char above 127 can be.
std::string lowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Codes without a case of their own, such as a refused connection, an unknown host or too many
// redirects, end as NET_ERROR_FILEOPEN.
int errorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return NET_OK;
    case CURLE_OPERATION_TIMEDOUT:
        return NET_ERROR_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return NET_ERROR_SSL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return NET_ERROR_NONET;
    default:
        return NET_ERROR_FILEOPEN;
    }
}

} // namespace

// Shared between the download thread and the callers. It stays at one heap address for its whole
// life, because the thread, the curl callbacks and the demuxer's sinks hold plain pointers to it.
struct NetStream::Impl {
    // Set up before the thread starts, then only read.
    std::string url;
    NetOptions options;
    DownloadCallback callback;
    std::optional<Proxy> proxy;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* aliases = nullptr;
    std::thread thread;

    // Mutable because filePosition() locks it through a const reference.
    mutable std::mutex m;
    std::condition_variable cv;
    // Guarded by m:
    bool headersDone = false, ended = false, cancel = false, paused = false;
    bool answered = false; // a final 2xx answer arrived
    // The first failure wins: run() sets a code only while this is still NET_OK, so an HTTP error
    // is not replaced by the write error curl reports after it.
    int error = NET_OK;
    std::string status;
    // `pending` collects the lines of the answer now arriving and is cleared at each status line;
    // `headers` gets a copy once that answer proves to be the final one.
    std::vector<std::string> headers, pending;
    // Counts the raw body, inline metadata included, while `downloaded` counts sound bytes alone.
    std::optional<std::uint64_t> length;
    std::string contentType, effectiveUrl;
    std::optional<std::string> meta;
    std::string buffer; // sound bytes from `head` on
    // Never above buffer.size(); the bytes before it are already read and wait for body() to erase
    // them.
    std::size_t head = 0;
    // downloaded - consumed equals buffered(): with 20000 bytes received and 5000 read, 15000 are
    // waiting.
    std::uint64_t downloaded = 0, consumed = 0;

    // NetOptions::cancel until endOpen() (guarded by m).
    std::shared_ptr<const std::atomic<bool>> openCancel;

    // Only on the stream's thread:
    std::unique_ptr<IcyDemuxer> demuxer;
    Clock::time_point lastData;
    // A member so that body() can hand the same bytes to the callback after it has released m.
    std::string soundScratch;

    // The thread must be joined before the curl handles are freed, since run() uses them until it
    // returns. The header lists go last because libcurl does not copy them. It also copes with a
    // half-made object: no thread, or null handles and lists.
    ~Impl() {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m);
                cancel = true;
            }
            curl_multi_wakeup(multi);
            thread.join();
        }
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
        curl_slist_free_all(aliases);
    }

    std::size_t buffered() const { return buffer.size() - head; }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<Impl*>(self)->header(std::string_view(data, size * count));
    }

    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self) {
        return static_cast<Impl*>(self)->body(data, size * count);
    }

    // Called by curl once per header line, and with an empty line at the end of each answer.
    // Redirects and interim answers come through here too, so the lines are judged only when the
    // empty line arrives.
    std::size_t header(std::string_view line) {
        const std::size_t whole = line.size();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        std::unique_lock<std::mutex> lock(m);
        // Returning fewer bytes than were given makes curl abort the transfer.
        if (cancel) return 0;
        if (line.substr(0, 5) == "HTTP/" || line.substr(0, 4) == "ICY ") {
            // A new answer (after a redirect or a 100 Continue).
            pending.clear();
            pending.emplace_back(line);
            return whole;
        }
        if (!line.empty()) {
            // Lines that arrive before a status line belong to no answer and are dropped.
            if (!pending.empty()) pending.emplace_back(line);
            return whole;
        }
        // End of one answer's headers.
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        bool hasLocation = false;
        for (const std::string& h : pending)
            if (lowerCopy(h.substr(0, 9)) == "location:") hasLocation = true;
        // Interim answers and redirects that curl will follow are passed over. A 302 with a
        // Location waits for the next answer, while a 304 without one goes on and fails below as a
        // code of 300 or more.
        if (code < 200 || (code >= 300 && code < 400 && hasLocation)) return whole;

        headers = pending;
        status = headers.empty() ? std::string() : headers.front();
        std::size_t metaint = 0;
        for (std::size_t i = 1; i < headers.size(); ++i) {
            const std::string& h = headers[i];
            std::size_t colon = h.find(':');
            if (colon == std::string::npos) continue;
            std::string name = lowerCopy(h.substr(0, colon));
            std::string value = h.substr(colon + 1);
            // For a value of blanks alone the search gives npos, and the erase then leaves an
            // empty string.
            value.erase(0, value.find_first_not_of(" \t"));
            if (name == "icy-metaint") {
                char* end = nullptr;
                unsigned long v = std::strtoul(value.c_str(), &end, 10);
                // Accepts 1 to 1048576. A negative or overflowing number comes out of strtoul as a
                // huge value and is refused by the upper bound; without a valid interval the body
                // is taken as pure sound.
                if (end != value.c_str() && v > 0 && v <= 1u << 20) metaint = v;
            } else if (name == "content-type") {
                contentType = value;
            }
        }
        // curl reports -1 when the server announced no length, and `length` then stays empty.
        curl_off_t cl = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK && cl >= 0)
            length = std::uint64_t(cl);
        char* eff = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff)
            effectiveUrl = eff;
        if (metaint) {
            demuxer = std::make_unique<IcyDemuxer>(
                metaint, [this](const char* d, std::size_t n) { soundScratch.append(d, n); },
                [this](std::string_view block) {
                    // Called under m from body(); an empty block changes nothing.
                    std::string_view b = block;
                    while (!b.empty() && b.back() == '\0')
                        b.remove_suffix(1);
                    if (!b.empty()) meta = std::string(b);
                });
        }
        const bool failed = code >= 300;
        if (failed) error = NET_ERROR_FILEOPEN;
        // A copy, so that the callback can run without m held; a callback that takes its time
        // would otherwise block the callers of the other methods.
        std::vector<std::string> lines = headers;
        lock.unlock();
        // The status line reaches the callback before open() returns.
        if (callback && !lines.empty()) {
            callback(lines.front().c_str(), 0);
            if (options.passHeaderLines)
                for (std::size_t i = 1; i < lines.size(); ++i)
                    callback(lines[i].c_str(), 0);
        }
        lock.lock();
        // Set after the callbacks, because these flags release the wait in startDownload().
        answered = !failed;
        headersDone = true;
        lock.unlock();
        cv.notify_all();
        return failed ? 0 : whole; // an HTTP error ends the transfer here
    }

    // Takes one piece of the body. Sound goes through soundScratch into the buffer, and the size
    // returned is that of the raw piece, metadata included, as curl takes a different count for an
    // error.
    std::size_t body(const char* data, std::size_t size) {
        std::unique_lock<std::mutex> lock(m);
        if (cancel) return 0;
        // The limit is checked before a piece is added, not after, so the buffer can pass it by
        // one piece: with a limit of 262144 and 262143 bytes waiting, a piece of 16384 is still
        // taken.
        if (buffered() >= options.bufferBytes) {
            // Full: curl keeps this piece and hands it over again after
            // curl_easy_pause(CONT) once the reader has made room.
            paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        lastData = Clock::now();
        soundScratch.clear();
        if (demuxer)
            demuxer->feed(data, size);
        else
            soundScratch.assign(data, size);
        // Erasing moves the unread bytes down, so it waits until at least half the buffer has been
        // read: the bytes moved are then never more than the bytes dropped. With 100000 bytes
        // held, a head of 40000 stays and one of 50000 is erased.
        if (head > 0 && head >= buffer.size() / 2) {
            buffer.erase(0, head);
            head = 0;
        }
        buffer += soundScratch;
        downloaded += soundScratch.size();
        lock.unlock();
        cv.notify_all();
        if (callback && !soundScratch.empty()) callback(soundScratch.data(), soundScratch.size());
        return size;
    }

    void fail(int code) {
        std::lock_guard<std::mutex> lock(m);
        if (error == NET_OK) error = code;
    }

    // The thread's loop: look for a cancel, resume a paused transfer, let curl work, check the
    // time limits, then sleep. The curl callbacks run inside these calls on this same thread, so m
    // must not be held around them.
    void run() {
        const Clock::time_point start = Clock::now();
        lastData = start;
        CURLcode result = CURLE_OK;
        bool timedOut = false;
        for (;;) {
            bool resume = false;
            {
                std::lock_guard<std::mutex> lock(m);
                // Copied into `cancel` so that header() and body() also stop, and recorded as an
                // error of its own, which stop() does not do.
                if (openCancel && openCancel->load()) {
                    if (error == NET_OK) error = NET_ERROR_CANCELLED;
                    cancel = true;
                }
                if (cancel) break;
                if (paused && buffered() < options.bufferBytes) {
                    paused = false;
                    resume = true;
                }
            }
            if (resume) {
                // Time spent paused is the reader's and not the server's, so the stall clock
                // starts afresh.
                lastData = Clock::now();
                // curl may call body() from within this call. That is why m is released by now and
                // `paused` was cleared beforehand: body() can set it again if the buffer fills up.
                curl_easy_pause(easy, CURLPAUSE_CONT);
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            bool done = false;
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
                if (msg->msg == CURLMSG_DONE) {
                    result = msg->data.result;
                    done = true;
                }
            if (done || running == 0) break;
            bool headersIn, isPaused;
            {
                std::lock_guard<std::mutex> lock(m);
                headersIn = headersDone;
                isPaused = paused;
            }
            const auto now = Clock::now();
            // Both limits hold only until the headers are in; after that the stall limit takes
            // over.
            if (!headersIn && (now - start > std::chrono::milliseconds(options.connectTimeoutMs) ||
                               now >= options.deadline)) {
                timedOut = true;
                break;
            }
            // A paused transfer receives nothing because the buffer is full, which is no stall.
            if (headersIn && !isPaused &&
                now - lastData > std::chrono::milliseconds(options.stallTimeoutMs)) {
                timedOut = true;
                break;
            }
            // The 50 ms bound matters for the open's cancel flag, which is set without a wakeup;
            // stop(), the destructor and read() wake the poll themselves.
            curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
        {
            std::lock_guard<std::mutex> lock(m);
            // A cancelled download keeps the code it has, so an ordinary stop() leaves NET_OK.
            if (error == NET_OK && !cancel) {
                if (timedOut)
                    error = NET_ERROR_TIMEOUT;
                else
                    error = errorOf(result);
            }
            // Not checked with a demuxer, because `downloaded` then lacks the metadata that the
            // announced length includes.
            if (error == NET_OK && length && downloaded < *length && !demuxer)
                error = NET_ERROR_FILEOPEN; // ended before its announced length
            // Releases readers and the wait in startDownload(). `answered` stays as it was, so a
            // download that ended without an answer still counts as failed there.
            ended = true;
            headersDone = true;
        }
        cv.notify_all();
        if (callback) callback(nullptr, 0);
    }
};

NetStream::NetStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
NetStream::~NetStream() = default;

// Goes round at most twice: once for the address given and, if that is a playlist, once for its
// first stream.
std::unique_ptr<NetStream> NetStream::open(const std::string& url, const NetOptions& options,
                                           DownloadCallback callback, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    *error = NET_OK;
    const auto cancelled = [&options] { return options.cancel && options.cancel->load(); };
    std::string address = url;
    for (int depth = 0;; ++depth) {
        if (cancelled()) {
            *error = NET_ERROR_CANCELLED;
            return nullptr;
        }
        // False in the second round, so a playlist that names another playlist is not followed
        // further.
        const bool mayResolve = options.playlist > 0 && depth == 0;
        // A playlist is read without the download callback: the callback
        // hears about the stream that is finally played.
        auto impl = startDownload(
            address, options, mayResolve && isPlaylistAddress(address) ? nullptr : callback, error);
        if (!impl) return nullptr;
        std::unique_ptr<NetStream> stream(new NetStream(std::move(impl)));
        if (!mayResolve || !isPlaylistAddress(address, stream->contentType())) return stream;
        // Read the list (small, bounded) and open its first stream.
        std::string text;
        char buf[4096];
        // With the default limits the list gets 10 seconds, or less if the deadline of the whole
        // open comes first.
        const auto deadline = std::min(
            options.deadline, Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs +
                                                                       options.stallTimeoutMs));
        // The size is checked before each read, so the text can pass maxPlaylistBytes by up to
        // 4095 bytes. A list cut off by size or by the local time limit is still used as far as it
        // came.
        while (text.size() < options.maxPlaylistBytes && Clock::now() < deadline) {
            std::size_t n = stream->read(buf, sizeof buf, 100);
            if (n == 0 && stream->ended()) break;
            text.append(buf, n);
        }
        if (cancelled()) {
            *error = NET_ERROR_CANCELLED; // the list is not read to its end
            return nullptr;
        }
        if (Clock::now() >= options.deadline && !stream->ended()) {
            *error = NET_ERROR_TIMEOUT; // the list itself came too slowly
            return nullptr;
        }
        // Taken before the reset below destroys the stream; after a redirect the base is the
        // address that really answered.
        std::string base = stream->effectiveUrl().empty() ? address : stream->effectiveUrl();
        stream.reset();
        auto first = firstPlaylistStream(text, base);
        if (!first) {
            *error = NET_ERROR_FILEFORM;
            return nullptr;
        }
        address = *first;
    }
}

// Returns a running download whose final answer was a success, or nullptr with *error set. Each
// early return leaves the cleanup to Impl's destructor.
std::unique_ptr<NetStream::Impl> NetStream::startDownload(const std::string& url,
                                                          const NetOptions& options,
                                                          DownloadCallback callback, int* error) {
    globalInit();
    auto impl = std::make_unique<NetStream::Impl>();
    impl->url = url;
    impl->options = options;
    impl->openCancel = options.cancel;
    impl->callback = std::move(callback);
    if (options.proxy && !options.proxy->empty()) {
        impl->proxy = Proxy::parse(*options.proxy);
        if (!impl->proxy) {
            *error = NET_ERROR_NONET;
            return nullptr;
        }
    }
    impl->multi = curl_multi_init();
    impl->easy = curl_easy_init();
    if (!impl->multi || !impl->easy) {
        *error = NET_ERROR_FILEOPEN;
        return nullptr;
    }
    CURL* e = impl->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    // Keeps libcurl from using signals for its timeouts, which does not work with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &NetStream::Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, impl.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &NetStream::Impl::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, impl.get());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 16384L);
    // "" = no proxy at all, not even one named by the environment.
    std::string proxyAddress;
    if (impl->proxy) proxyAddress = "http://" + impl->proxy->display();
    curl_easy_setopt(e, CURLOPT_PROXY, proxyAddress.c_str());
    // As options of their own, the name and password need no URL escaping, so a ':' or '@' in them
    // does no harm.
    if (impl->proxy && impl->proxy->hasCredentials()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, impl->proxy->user.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, impl->proxy->password.c_str());
    }
    curl_slist* extra = nullptr;
    if (options.icyMetadata) extra = curl_slist_append(extra, "Icy-MetaData: 1");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, extra);
    // Shoutcast servers answer "ICY 200 OK" in place of an HTTP status line.
    impl->aliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(e, CURLOPT_HTTP200ALIASES, impl->aliases);
    impl->headerList = extra; // lives as long as the transfer
    curl_multi_add_handle(impl->multi, e);

    NetStream::Impl* raw = impl.get();
    try {
        // The setup must be complete by this point, as the thread reads it without a lock. The
        // plain pointer holds because Impl's destructor joins the thread before the object goes.
        impl->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error&) {
        *error = NET_ERROR_FILEOPEN; // no thread for the download
        return nullptr;
    }

    // Wait for the headers (the thread enforces the limit; the margin only
    // covers its last poll).
    {
        std::unique_lock<std::mutex> lock(impl->m);
        // With a connect limit of 5000 ms this waits up to 6000. The deadline gets its own second
        // only when it is the earlier one, which also keeps time_point::max() from overflowing.
        auto until = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs + 1000);
        if (options.deadline < until - std::chrono::milliseconds(1000))
            until = options.deadline + std::chrono::milliseconds(1000);
        impl->cv.wait_until(lock, until, [&] { return impl->headersDone || impl->ended; });
        if (!impl->headersDone && !impl->ended) {
            impl->error = NET_ERROR_TIMEOUT;
            impl->cancel = true;
        }
        // headersDone is no proof of success, since run() sets it on failure too; `answered` is.
        if (!impl->answered) {
            *error = impl->error != NET_OK ? impl->error : NET_ERROR_FILEOPEN;
            // The destructor locks m and then destroys it, so the lock must be released first.
            lock.unlock();
            impl.reset(); // joins the thread, frees the header list
            return nullptr;
        }
    }
    return impl;
}

std::size_t NetStream::read(void* out, std::size_t size, int timeoutMs) {
    Impl& s = *impl_;
    std::unique_lock<std::mutex> lock(s.m);
    // A negative time limit counts as 0, which makes this a plain look at the buffer.
    s.cv.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                  [&] { return s.buffered() > 0 || s.ended; });
    std::size_t n = std::min(size, s.buffered());
    if (n == 0) return 0;
    std::memcpy(out, s.buffer.data() + s.head, n);
    s.head += n;
    s.consumed += n;
    // Without the wakeup a paused transfer would resume only at the next poll, up to 50 ms later.
    // run() checks the room itself, so waking it too early does nothing.
    const bool wake = s.paused;
    lock.unlock();
    if (wake) curl_multi_wakeup(s.multi);
    return n;
}

bool NetStream::ended() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->ended;
}

int NetStream::error() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->error;
}

// Takes m because run() looks at openCancel under it in each round.
void NetStream::endOpen() {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->openCancel.reset();
}

// False after stop(), which sets no error; a cancel already recorded stays true after endOpen().
bool NetStream::cancelled() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->error == NET_ERROR_CANCELLED;
}

// Returns once the thread has finished, its last callback included. It must not be called from the
// download callback, as a thread cannot join itself.
void NetStream::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->cancel = true;
    }
    curl_multi_wakeup(impl_->multi);
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint64_t NetStream::filePosition(FilePosition mode) const {
    const Impl& s = *impl_;
    std::lock_guard<std::mutex> lock(s.m);
    switch (mode) {
    case FilePosition::Current:
        return s.consumed;
    case FilePosition::Download:
        return s.downloaded;
    case FilePosition::End:
        return s.length ? *s.length : s.options.bufferBytes;
    case FilePosition::Buffer:
        return s.buffered();
    case FilePosition::Connected:
        return s.ended ? 0 : 1;
    default:
        // A mode without a case gives the highest 64-bit value, which stands apart from a real
        // position of 0.
        return ~std::uint64_t(0);
    }
}

std::optional<std::uint64_t> NetStream::contentLength() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->length;
}

std::string NetStream::statusLine() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->status;
}

std::vector<std::string> NetStream::httpHeaders() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->headers;
}

// The prefix must be at the very start of the status line: "ICY 200 OK" gives the headers,
// "HTTP/1.1 200 OK" gives nullopt.
std::optional<std::vector<std::string>> NetStream::icyHeaders() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (impl_->status.rfind("ICY ", 0) != 0) return std::nullopt;
    return impl_->headers;
}

std::optional<std::string> NetStream::meta() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->meta;
}

std::string NetStream::contentType() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->contentType;
}

// Falls back to the address requested when curl reported none.
std::string NetStream::effectiveUrl() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->effectiveUrl.empty() ? impl_->url : impl_->effectiveUrl;
}

// {"a", "bc"} becomes the 6 bytes a, 0, b, c, 0, 0, and an empty list a single zero. An empty text
// inside the list would read as its end.
std::string NetStream::tagList(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out.push_back('\0');
    }
    out.push_back('\0');
    return out;
}

} // namespace audio::net
