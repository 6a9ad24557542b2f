#include "vis/plugins/LibvisualHost.h"

#include "vis/plugins/GlContext.h"
#include "vis/plugins/LibvisualParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// libvisual names its integer types by macros (uint32_t is u_int32_t), so
// the fixed-width names are used without std:: below it.
#include <libvisual/libvisual.h>

namespace velmora::vis::plugins {

namespace {

std::mutex& libvisualLock() {
    static std::mutex lock;
    return lock;
}

// Starts libvisual once for the process (it cannot be started again after
// it has been ended, so it never is). Call under libvisualLock().
bool ensureLibvisual() {
    if (visual_is_initialized()) return true;
    visual_log_set_verboseness(VISUAL_LOG_VERBOSENESS_NONE);
    int argc = 1;
    char name[] = "velmora";
    char* args[] = {name, nullptr};
    char** argv = args;
    return visual_init(&argc, &argv) == VISUAL_OK;
}

// The nearest of libvisual's rates, so its sample pool times the blocks right.
VisAudioSampleRateType sampleRateOf(uint32_t hz) {
    struct Rate {
        uint32_t hz;
        VisAudioSampleRateType type;
    };
    static constexpr Rate rates[] = {
        {8000, VISUAL_AUDIO_SAMPLE_RATE_8000},   {11250, VISUAL_AUDIO_SAMPLE_RATE_11250},
        {22500, VISUAL_AUDIO_SAMPLE_RATE_22500}, {32000, VISUAL_AUDIO_SAMPLE_RATE_32000},
        {44100, VISUAL_AUDIO_SAMPLE_RATE_44100}, {48000, VISUAL_AUDIO_SAMPLE_RATE_48000},
        {96000, VISUAL_AUDIO_SAMPLE_RATE_96000}};
    const Rate* best = &rates[4];
    for (const Rate& r : rates)
        if (std::abs(double(r.hz) - double(hz)) < std::abs(double(best->hz) - double(hz)))
            best = &r;
    return best->type;
}

// The size to declare for a block of interleaved 16-bit stereo samples.
// libvisual 0.4's pool reads a stereo block's declared byte size as twice
// its sample count (it reads past the end of a block declared by its bytes):
// declaring half the bytes makes it read exactly the block.
visual_size_t pooledSize(std::size_t samples) {
    return visual_size_t(samples * sizeof(std::int16_t) / 2);
}

// Whether the actor draws with OpenGL (into the current GL context) rather
// than into memory. Under the lock.
bool isGlActor(const char* name) {
    for (const char* gl = visual_actor_get_next_by_name_gl(nullptr); gl;
         gl = visual_actor_get_next_by_name_gl(gl))
        if (std::strcmp(gl, name) == 0) return true;
    return false;
}

// Ends an actor made with visual_actor_new(), with what libvisual 0.4 does
// not release itself when the actor goes: the song info strings set on the
// plug-in (and the copy the actor keeps to compare them), and the
// environment entry visual_actor_new() adds to the plug-in. Under the lock.
void releaseActor(VisActor* actor) {
    if (VisPluginData* plugin = visual_actor_get_plugin(actor)) {
        if (VisSongInfo* song = visual_actor_get_songinfo(actor))
            visual_songinfo_free_strings(song);
        visual_plugin_environ_remove(plugin, VISUAL_ACTOR_PLUGIN_ENVIRON);
    }
    visual_songinfo_free_strings(&actor->songcompare);
    visual_object_unref(VISUAL_OBJECT(actor));
}

// Ends a VisAudio. libvisual 0.4's list destructor frees every other entry
// only (it steps past the entry that follows each one it deletes), which
// loses the right channel of a stereo pool with its sound each time a pool
// goes: its channels are released here from the list's head first.
void releaseAudio(VisAudio* audio) {
    if (audio->samplepool && audio->samplepool->channels) {
        VisList* channels = audio->samplepool->channels;
        VisListEntry* entry = nullptr;
        while ((entry = channels->head) != nullptr)
            visual_list_destroy(channels, &entry);
    }
    visual_object_unref(VISUAL_OBJECT(audio));
}

class LibvisualRenderer : public Renderer {
public:
    // gl: the actor draws with OpenGL, on a context made here on the owner's
    // thread and created in start().
    // stored: the user's settings for the actor, set once it has started.
    LibvisualRenderer(std::string actor, bool gl, ParamSettings stored)
        : actorName_(std::move(actor)), gl_(gl ? makeGlContext() : nullptr),
          stored_(std::move(stored)) {}
    ~LibvisualRenderer() override {
        const std::lock_guard guard(libvisualLock());
        // A GL actor frees its GL objects: its context is still current here
        // (it goes after this body).
        if (actor_) releaseActor(actor_);
        if (video_) visual_object_unref(VISUAL_OBJECT(video_));
        if (audio_) releaseAudio(audio_);
    }

    bool start(int width, int height, std::string* error) override {
        const std::lock_guard guard(libvisualLock());
        if (!ensureLibvisual()) {
            if (error) *error = "libvisual did not start";
            return false;
        }
        if (!visual_actor_valid_by_name(actorName_.c_str())) {
            if (error) *error = "libvisual has no actor \"" + actorName_ + "\"";
            return false;
        }
        if (gl_) {
            // The actor sets up its GL state when it starts: the context
            // must be current before.
            gl_ = openGlContext(std::move(gl_), width, height, GlProfile::Compatibility, error);
            if (!gl_) return false;
        }
        actor_ = visual_actor_new(actorName_.c_str());
        if (!actor_ || visual_actor_realize(actor_) != VISUAL_OK) {
            if (error) *error = "the actor \"" + actorName_ + "\" did not start";
            return false;
        }
        // Its parameters as it declares them, for the Config dialog too,
        // then the user's values over them.
        params_ = libvisual::describeActor(actor_);
        libvisual::rememberDescription(actorName_, params_);
        libvisual::applyToActor(actor_, params_, stored_);
        audio_ = visual_audio_new();
        return makeVideo(width, height, error);
    }

    void resize(int width, int height) override {
        const std::lock_guard guard(libvisualLock());
        if (actor_ && (width != width_ || height != height_)) makeVideo(width, height, nullptr);
    }

    void setModule(int) override {} // one module: the actor itself

    void setTrack(const TrackFacts& facts) override {
        const std::lock_guard guard(libvisualLock());
        if (!actor_) return;
        if (VisSongInfo* song = visual_actor_get_songinfo(actor_)) {
            // The name only when it changes: actors that show it take a new
            // name for a new song.
            if (!named_ || facts.title != title_) {
                title_ = facts.title;
                named_ = true;
                std::string title = facts.title;
                visual_songinfo_set_type(song, VISUAL_SONGINFO_TYPE_SIMPLE);
                visual_songinfo_set_simple_name(song, title.data());
            }
            visual_songinfo_set_length(song, int(facts.lengthSeconds));
            visual_songinfo_set_elapsed(song, int(facts.positionSeconds));
        }
    }

    void setParameters(const ParamSettings& settings) override {
        const std::lock_guard guard(libvisualLock());
        if (actor_) libvisual::applyToActor(actor_, params_, settings);
    }

    void click(int x, int y) override {
        const std::lock_guard guard(libvisualLock());
        if (!actor_) return;
        if (VisPluginData* plugin = visual_actor_get_plugin(actor_))
            visual_event_queue_add_mousebutton(visual_plugin_get_eventqueue(plugin), 1,
                                               VISUAL_MOUSE_DOWN, x, y);
    }

    void addAudio(const AudioBlock& block) override {
        if (!audio_ || block.frames <= 0 || !block.samples) return;
        // The pool takes interleaved stereo: a mono block goes to both sides.
        stereo_.resize(std::size_t(block.frames) * 2);
        for (int i = 0; i < block.frames; ++i) {
            const std::size_t at = std::size_t(i) * std::size_t(block.channels);
            stereo_[2 * std::size_t(i)] = block.samples[at];
            stereo_[2 * std::size_t(i) + 1] = block.samples[block.channels == 2 ? at + 1 : at];
        }
        const std::lock_guard guard(libvisualLock());
        // A fresh pool for each block: libvisual's pool keeps a second of
        // sound by its clock and hands actors its oldest part, which would
        // show the music of a second ago (or another song's).
        releaseAudio(audio_);
        audio_ = visual_audio_new();
        VisBuffer* buffer =
            visual_buffer_new_with_buffer(stereo_.data(), pooledSize(stereo_.size()), nullptr);
        visual_audio_samplepool_input(audio_->samplepool, buffer, sampleRateOf(block.rate),
                                      VISUAL_AUDIO_SAMPLE_FORMAT_S16,
                                      VISUAL_AUDIO_SAMPLE_CHANNEL_STEREO);
        visual_object_unref(VISUAL_OBJECT(buffer));
        fed_ = true;
    }

    bool render(Surface& target) override {
        const std::lock_guard guard(libvisualLock());
        if (!actor_ || !video_) return false;
        if (!fed_) {
            // Some actors read a full pool: start it with a block of silence.
            std::vector<std::int16_t> quiet(2048, 0);
            VisBuffer* buffer =
                visual_buffer_new_with_buffer(quiet.data(), pooledSize(quiet.size()), nullptr);
            visual_audio_samplepool_input(
                audio_->samplepool, buffer, VISUAL_AUDIO_SAMPLE_RATE_44100,
                VISUAL_AUDIO_SAMPLE_FORMAT_S16, VISUAL_AUDIO_SAMPLE_CHANNEL_STEREO);
            visual_object_unref(VISUAL_OBJECT(buffer));
            fed_ = true;
        }
        visual_audio_analyze(audio_);
        if (gl_) {
            gl_->bind();
            visual_actor_run(actor_, audio_);
            gl_->readPixels(target);
            return true;
        }
        visual_actor_run(actor_, audio_);
        if (target.width() != width_ || target.height() != height_) target.resize(width_, height_);
        const auto* pixels = static_cast<const uint8_t*>(visual_video_get_pixels(video_));
        const int pitch = video_->pitch;
        const int rows = std::min(height_, video_->height);
        const int columns = std::min(width_, video_->width);
        for (int y = 0; y < rows; ++y) {
            uint32_t* out = target.row(y);
            std::memcpy(out, pixels + std::ptrdiff_t(y) * pitch, std::size_t(columns) * 4);
            for (int x = 0; x < columns; ++x)
                out[x] |= 0xFF000000u;
        }
        return true;
    }

private:
    // A 32-bit video of the size (the actor may ask for a slightly different
    // one); libvisual converts from the actor's own depth. Under the lock.
    bool makeVideo(int width, int height, std::string* error) {
        if (video_) visual_object_unref(VISUAL_OBJECT(video_));
        video_ = visual_video_new();
        width_ = std::max(width, 1);
        height_ = std::max(height, 1);
        if (gl_) {
            // A GL actor draws into the context's framebuffer of this size:
            // the video only carries the size, with no pixels of its own.
            if (gl_->width() != width_ || gl_->height() != height_) gl_->resize(width_, height_);
            visual_video_set_depth(video_, VISUAL_VIDEO_DEPTH_GL);
            visual_video_set_dimension(video_, width_, height_);
            visual_actor_set_video(actor_, video_);
            if (visual_actor_video_negotiate(actor_, VISUAL_VIDEO_DEPTH_GL, FALSE, FALSE) !=
                VISUAL_OK) {
                if (error) *error = "the actor \"" + actorName_ + "\" cannot draw with OpenGL";
                visual_object_unref(VISUAL_OBJECT(video_));
                video_ = nullptr;
                return false;
            }
            return true;
        }
        visual_video_set_depth(video_, VISUAL_VIDEO_DEPTH_32BIT);
        visual_video_set_dimension(video_, width_, height_);
        visual_actor_set_video(actor_, video_);
        if (visual_actor_video_negotiate(actor_, 0, FALSE, FALSE) != VISUAL_OK ||
            visual_video_allocate_buffer(video_) != VISUAL_OK) {
            if (error) *error = "the actor \"" + actorName_ + "\" cannot draw in 32-bit colour";
            visual_object_unref(VISUAL_OBJECT(video_));
            video_ = nullptr;
            return false;
        }
        return true;
    }

    std::string actorName_;
    std::unique_ptr<GlContext> gl_; // GL actors only
    ParamSettings stored_;
    std::vector<ActorParam> params_; // the actor's own description of its parameters
    std::string title_;              // the song name it was given last
    bool named_ = false;
    VisActor* actor_ = nullptr;
    VisVideo* video_ = nullptr;
    VisAudio* audio_ = nullptr;
    std::vector<std::int16_t> stereo_;
    int width_ = 0;
    int height_ = 0;
    bool fed_ = false;
};

} // namespace

std::vector<PluginEntry> LibvisualKind::findPlugins() const {
    const std::lock_guard guard(libvisualLock());
    std::vector<PluginEntry> actors;
    if (!ensureLibvisual()) return actors;
    const auto addActors = [&actors](const char* (*next)(const char*)) {
        for (const char* name = next(nullptr); name; name = next(name)) {
            PluginEntry entry;
            entry.id = name;
            entry.name = name;
            if (VisPluginRef* ref = visual_plugin_find(visual_actor_get_list(), name))
                if (ref->info && ref->info->name) entry.name = ref->info->name;
            actors.push_back(std::move(entry));
        }
    };
    addActors(visual_actor_get_next_by_name_nogl);
    // The GL actors (lv_gltest, madspin, lv_flower, nastyfft: each draws on
    // Mesa's software GL too) when a GL context can be made for them.
    if (glContextsAvailable()) addActors(visual_actor_get_next_by_name_gl);
    std::sort(actors.begin(), actors.end(),
              [](const PluginEntry& a, const PluginEntry& b) { return a.name < b.name; });
    return actors;
}

std::vector<std::string> LibvisualKind::modules(const PluginEntry& plugin) const {
    return {plugin.name};
}

std::unique_ptr<Renderer> LibvisualKind::makeRenderer(const PluginEntry& plugin, int) const {
    bool gl = false;
    {
        const std::lock_guard guard(libvisualLock());
        gl = ensureLibvisual() && isGlActor(plugin.id.c_str());
    }
    return std::make_unique<LibvisualRenderer>(plugin.id, gl,
                                               loadActorSettings(settingsFile_, plugin.id));
}

bool LibvisualKind::parameters(const PluginEntry& plugin, std::vector<ActorParam>& params,
                               std::string* error) const {
    params.clear();
    {
        const std::lock_guard guard(libvisualLock());
        if (!ensureLibvisual()) {
            if (error) *error = "libvisual did not start";
            return false;
        }
        // An actor that ran in this process left its description; one that
        // never ran gets an instance of its own here, made and ended in this
        // one hold of the lock, so no render thread is inside libvisual
        // meanwhile. That is done only for an actor that draws in memory
        // and has no instance now: a GL actor sets up GL state when it
        // starts (there is no GL context on this thread), and a second
        // instance beside a running one is never made, whatever its plug-in
        // says of being reentrant (a plug-in's globals would be shared).
        if (auto known = libvisual::rememberedDescription(plugin.id)) {
            params = std::move(*known);
        } else {
            VisPluginRef* ref = visual_plugin_find(visual_actor_get_list(), plugin.id.c_str());
            if (!ref) {
                if (error) *error = "libvisual has no actor \"" + plugin.id + "\"";
                return false;
            }
            if (isGlActor(plugin.id.c_str()) || ref->usecount > 0) {
                if (error)
                    *error = "the settings of \"" + plugin.name +
                             "\" can be read once it has run in the visualizer";
                return false;
            }
            VisActor* actor = visual_actor_new(plugin.id.c_str());
            if (!actor || visual_actor_realize(actor) != VISUAL_OK) {
                if (actor) releaseActor(actor);
                if (error) *error = "the actor \"" + plugin.id + "\" did not start";
                return false;
            }
            params = libvisual::describeActor(actor);
            releaseActor(actor);
            libvisual::rememberDescription(plugin.id, params);
        }
    }
    applySettings(params, loadActorSettings(settingsFile_, plugin.id));
    return true;
}

} // namespace velmora::vis::plugins
