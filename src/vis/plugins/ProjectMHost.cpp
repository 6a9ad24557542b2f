#include "vis/plugins/ProjectMHost.h"

#include "common/ProfileFile.h"
#include "vis/plugins/GlContext.h"

#include <libprojectM/projectM.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

#ifndef VELMORA_PROJECTM_PRESETS
#define VELMORA_PROJECTM_PRESETS "/usr/share/projectM/presets"
#endif

// libprojectM's preset, as its Preset.hpp declares it (a header of the
// library's own that it does not install; projectM.hpp only names the
// class). The renderer below destroys projectM's presets itself, through
// their virtual destructor, and needs the class complete for that.
class Preset {
public:
    Preset(const std::string& name = std::string(), const std::string& author = std::string());
    virtual ~Preset();

    void setName(const std::string& value);
    const std::string& name() const;

    void setAuthor(const std::string& value);
    const std::string& author() const;

    virtual Pipeline& pipeline() = 0;
    virtual void Render(const BeatDetect& music, const PipelineContext& context) = 0;

private:
    std::string _name;
    std::string _author;
};

namespace velmora::vis::plugins {

namespace fs = std::filesystem;

namespace {

// projectM's two preset slots (the playing preset and the one it blends
// into) are private members. An explicit instantiation is the one place
// where C++ lets a private member be named from outside (its template
// arguments are not access-checked): it defines memberOf(Tag), which then
// gives the member pointer anywhere.
template <class Tag, typename Tag::Type Member>
struct MemberOf {
    friend typename Tag::Type memberOf(Tag) { return Member; }
};
struct ActivePreset {
    using Type = std::unique_ptr<Preset> projectM::*;
    friend Type memberOf(ActivePreset);
};
struct BlendTarget {
    using Type = std::unique_ptr<Preset> projectM::*;
    friend Type memberOf(BlendTarget);
};
template struct MemberOf<ActivePreset, &projectM::m_activePreset>;
template struct MemberOf<BlendTarget, &projectM::m_activePreset2>;

// The process's projectM instances: one at a time (see the header).
struct Instances {
    // Held while an instance is made or destroyed.
    std::mutex lifecycle;
    // Guards what follows (never held for long: a renderer waiting for its
    // turn must be able to give up at once).
    std::mutex mutex;
    std::condition_variable_any freed;
    bool taken = false; // a renderer has its turn
    int live = 0;
    int most = 0;

    // Waits for the turn; false when `stop` is requested first.
    bool take(const std::stop_token& stop) {
        std::unique_lock lock(mutex);
        if (!freed.wait(lock, stop, [&] { return !taken; })) return false;
        taken = true;
        return true;
    }
    void giveBack() {
        {
            const std::lock_guard guard(mutex);
            taken = false;
        }
        freed.notify_all();
    }
};

// Never destroyed: a render thread still ending when the process ends
// may still give its turn back.
Instances& instances() {
    static auto* all = new Instances;
    return *all;
}

} // namespace

int ProjectMKind::liveInstances() {
    const std::lock_guard guard(instances().mutex);
    return instances().live;
}

int ProjectMKind::mostInstancesAtOnce() {
    const std::lock_guard guard(instances().mutex);
    return instances().most;
}

ProjectMSettings loadProjectMSettings(const fs::path& file) {
    const ProfileFile ini = ProfileFile::load(file);
    ProjectMSettings s;
    // Out-of-range numbers are pulled to the nearest limit: 5000 becomes 3600, and -1 becomes 0,
    // which start() takes as "stay on one preset".
    s.presetSeconds =
        std::clamp(ini.readInteger("projectM", "PresetSeconds", s.presetSeconds), 0, 3600);
    s.hardCuts = ini.readBool("projectM", "HardCuts", s.hardCuts);
    // The file holds tenths as a whole number: the default 10 gives 1.0, and a stored 75 is
    // clamped to 50 and gives 5.0.
    s.beatSensitivity =
        float(std::clamp(ini.readInteger("projectM", "BeatSensitivity", 10), 1, 50)) / 10.0f;
    s.meshX = std::clamp(ini.readInteger("projectM", "MeshX", s.meshX), 8, 128);
    s.meshY = std::clamp(ini.readInteger("projectM", "MeshY", s.meshY), 6, 96);
    return s;
}

bool saveProjectMSettings(const fs::path& file, const ProjectMSettings& s, std::string* error) {
    ProfileFile ini = ProfileFile::load(file);
    ini.writeInteger("projectM", "PresetSeconds", s.presetSeconds);
    ini.writeBool("projectM", "HardCuts", s.hardCuts);
    // The reverse of the load: 2.5 is stored as 25. Rounding matters, as a plain cast would turn a
    // product of 24.9999 into 24.
    ini.writeInteger("projectM", "BeatSensitivity", int(std::lround(s.beatSensitivity * 10)));
    ini.writeInteger("projectM", "MeshX", s.meshX);
    ini.writeInteger("projectM", "MeshY", s.meshY);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return ini.save(file, error);
}

std::vector<fs::path> presetFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms do not throw: a missing or unreadable folder gives an empty list, and
    // an error midway ends the scan with the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // The match is case-sensitive, so "A.MILK" is passed over.
        if (it->path().extension() == ".milk" && it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    // By the name shown (the stem), so "A.milk" comes before "A (Remix).milk".
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        // Whole file names would sort the other way round, since a space comes before a dot. The
        // comparison is by character code, so "Z" comes before "a".
        return a.stem().string() < b.stem().string();
    });
    return files;
}

ProjectMKind::ProjectMKind(std::vector<fs::path> folders, ProjectMSettings settings)
    : folders_(std::move(folders)), settings_(settings) {}

fs::path ProjectMKind::systemPresetFolder() {
    return VELMORA_PROJECTM_PRESETS;
}

std::vector<PluginEntry> ProjectMKind::findPlugins() const {
    std::vector<PluginEntry> plugins;
    for (const fs::path& root : folders_) {
        std::vector<PluginEntry> found;
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            // Presets must lie directly in the folder; one that holds them only in subfolders is
            // left out.
            if (!it->is_directory(typeError) || presetFiles(it->path()).empty()) continue;
            found.push_back({it->path().filename().string(), it->path(), {}});
        }
        // Each root is sorted by itself and then appended, so root order outranks names: "Z" of
        // the first root comes before "A" of the second. A name found in two roots is listed
        // twice.
        std::sort(found.begin(), found.end(),
                  [](const PluginEntry& a, const PluginEntry& b) { return a.name < b.name; });
        plugins.insert(plugins.end(), found.begin(), found.end());
    }
    return plugins;
}

std::vector<std::string> ProjectMKind::modules(const PluginEntry& plugin) const {
    std::vector<std::string> names;
    for (const fs::path& file : presetFiles(plugin.path))
        names.push_back(file.stem().string());
    return names;
}

namespace {

class ProjectMRenderer : public Renderer {
public:
    ProjectMRenderer(fs::path folder, int module, ProjectMSettings settings)
        : folder_(std::move(folder)), module_(module), settings_(settings), gl_(makeGlContext()) {}
    ~ProjectMRenderer() override {
        // projectM frees its GL objects: the context must still be current
        // (it goes after this body).
        destroyProjectM();
        if (hasTurn_) instances().giveBack();
    }

    bool start(int width, int height, std::string* error) override {
        // Behind any other instance of the process, until it is destroyed.
        if (!instances().take(stopToken())) return stopped(error);
        hasTurn_ = true;
        gl_ = openGlContext(std::move(gl_), width, height, GlProfile::Core33, error);
        if (!gl_) return false;
        const std::vector<fs::path> presets = presetFiles(folder_);
        if (presets.empty()) {
            if (error) *error = "the folder holds no presets";
            return false;
        }
        if (stopRequested()) return stopped(error);
        projectM::Settings s;
        s.meshX = settings_.meshX;
        s.meshY = settings_.meshY;
        s.fps = 30;
        s.textureSize = 512;
        s.windowWidth = gl_->width();
        s.windowHeight = gl_->height();
        s.presetURL = folder_.string();
        s.presetDuration = settings_.presetSeconds > 0 ? settings_.presetSeconds : 3600;
        s.smoothPresetDuration = 3;
        s.hardcutEnabled = settings_.hardCuts;
        s.beatSensitivity = settings_.beatSensitivity;
        s.shuffleEnabled = false;
        try {
            {
                Instances& all = instances();
                const std::lock_guard life(all.lifecycle);
                // A copy: the class constant has no definition to bind a reference to.
                const int flags = projectM::FLAG_DISABLE_PLAYLIST_LOAD;
                projectM_ = std::make_unique<projectM>(s, flags);
                const std::lock_guard guard(all.mutex);
                all.most = std::max(all.most, ++all.live);
            }
            // Making the instance compiles its shaders; the first preset
            // (compiled too) comes only when the runner still wants it.
            if (stopRequested()) return stopped(error);
            // One rating for each of projectM's rating kinds (hard and soft
            // cut), at its middle value.
            const RatingList ratings{3, 3};
            for (const fs::path& preset : presets)
                projectM_->addPresetURL(preset.string(), preset.stem().string(), ratings);
            projectM_->setPresetLock(settings_.presetSeconds == 0);
            setModule(module_);
        } catch (const std::exception& e) {
            if (error) *error = std::string("projectM did not start: ") + e.what();
            destroyProjectM();
            return false;
        }
        return true;
    }

    void resize(int width, int height) override {
        if (!projectM_ || (width == gl_->width() && height == gl_->height())) return;
        // The context changes size first, as projectM is then reset to the size the context
        // reports.
        gl_->resize(width, height);
        projectM_->projectM_resetGL(gl_->width(), gl_->height());
    }

    void setModule(int index) override {
        module_ = index;
        if (!projectM_ || projectM_->getPlaylistSize() == 0) return;
        const unsigned count = projectM_->getPlaylistSize();
        // An index outside the list falls back to the first preset: with 5 presets, both -1 and 5
        // select 0. The true asks for a hard cut, so no blend delays the switch.
        projectM_->selectPreset(index >= 0 && unsigned(index) < count ? unsigned(index) : 0u, true);
    }

    void setTrack(const TrackFacts& facts) override {
        if (projectM_) projectM_->projectM_setTitle(facts.title);
    }

    void click(int x, int y) override {
        // projectM takes touches in 0..1 of the frame; a press leaves a
        // waveform where it lands.
        if (!projectM_ || gl_->width() < 1 || gl_->height() < 1) return;
        // In a frame 640 wide, a press at x = 160 is passed on as 0.25.
        projectM_->touch(float(x) / float(gl_->width()), float(y) / float(gl_->height()), 1, 0);
    }

    void addAudio(const AudioBlock& block) override {
        if (!projectM_ || block.frames <= 0 || !block.samples) return;
        if (block.channels == 2) {
            // The limit keeps the count within a short; of a longer block the first 4096 frames
            // are used.
            projectM_->pcm()->addPCM16Data(block.samples, short(std::min(block.frames, 4096)));
            return;
        }
        // Mono: the same samples on both sides.
        stereo_.resize(std::size_t(block.frames) * 2);
        // Sample i fills slots 2i and 2i + 1, so 5, 9 becomes 5, 5, 9, 9.
        for (int i = 0; i < block.frames; ++i)
            stereo_[2 * std::size_t(i)] = stereo_[2 * std::size_t(i) + 1] = block.samples[i];
        projectM_->pcm()->addPCM16Data(stereo_.data(), short(std::min(block.frames, 4096)));
    }

    bool render(Surface& target) override {
        if (!projectM_) return false;
        gl_->bind();
        projectM_->renderFrame();
        gl_->readPixels(target);
        return true;
    }

private:
    static bool stopped(std::string* error) {
        if (error) *error = "asked to end while it started";
        return false;
    }

    // libprojectM 3.1's ~projectM frees its preset factory first
    // (destroyPresetTools) and its two presets only after its body, as its
    // members go; each preset's destructor then hands its buffers back to
    // the freed factory (MilkdropPresetFactory::releasePreset), reading it
    // and, when the freed memory reads as zero, writing into it. So the
    // presets are destroyed first, here, while the factory lives, as a
    // preset switch destroys the one before. The library's own thread (the
    // blend's second preset) only works inside renderFrame, never now.
    void destroyProjectM() {
        if (!projectM_) return;
        Instances& all = instances();
        const std::lock_guard life(all.lifecycle);
        (*projectM_.*memberOf(BlendTarget{})).reset();
        (*projectM_.*memberOf(ActivePreset{})).reset();
        projectM_.reset();
        const std::lock_guard guard(all.mutex);
        --all.live;
    }

    fs::path folder_;
    int module_;
    ProjectMSettings settings_;
    bool hasTurn_ = false;
    // Made on the owner's thread, created on the render thread in start().
    std::unique_ptr<GlContext> gl_;
    // Null until start() gets as far as creating it, and null again if that throws; the other
    // calls test it before they touch gl_.
    std::unique_ptr<projectM> projectM_;
    std::vector<std::int16_t> stereo_;
};

} // namespace

// The renderer gets its own copy of the settings, so a later setSettings() affects only renderers
// made after it.
std::unique_ptr<Renderer> ProjectMKind::makeRenderer(const PluginEntry& plugin, int module) const {
    return std::make_unique<ProjectMRenderer>(plugin.path, module, settings_);
}

} // namespace velmora::vis::plugins
