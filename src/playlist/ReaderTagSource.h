#pragma once
// The TagSource of the running program: the four shared tag readers (one
// object each, reused for every lookup, user-interface thread only), TagLib
// for the other formats and a tracker-module loader given by whoever owns
// the audio engine.

#include "playlist/EntryInfo.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
#include "tags/OggVorbis.h"
#include "tags/WMAfile.h"

#include <functional>

namespace velmora::playlist {

class ReaderTagSource : public TagSource {
public:
    // Loads a file as a tracker module and gives its name (nullopt when it
    // does not load), freeing the module again.
    using ModuleLoader = std::function<std::optional<std::string>(const std::string& path)>;

    explicit ReaderTagSource(ModuleLoader moduleLoader = {})
        : moduleLoader_(std::move(moduleLoader)) {}

    void setModuleLoader(ModuleLoader loader) { moduleLoader_ = std::move(loader); }

    bool fileExists(const std::string& path) override;
    std::optional<ArtistTitle> id3v1(const std::string& path) override;
    std::optional<ArtistTitle> id3v2(const std::string& path) override;
    std::optional<ArtistTitle> oggVorbis(const std::string& path) override;
    std::optional<ArtistTitle> wma(const std::string& path) override;
    std::optional<std::string> moduleName(const std::string& path) override;
    std::optional<ArtistTitle> otherFormat(const std::string& path, std::string_view ext) override;

private:
    TID3v1 id3v1_;
    TID3v2 id3v2_;
    TOggVorbis ogg_;
    TWMAfile wma_;
    ModuleLoader moduleLoader_;
};

} // namespace velmora::playlist
