// Asset<T>: a field naming a content file (a mesh, a material, a font, a clip) by its path inside the
// content folder, such as "meshes/Runner.glb". This is the reference only; loading the file is the job
// of the module that knows the kind.
//
// Contract:
// - T is the asset kind: any type with `static constexpr const char* kAssetKind` ("mesh"), which names
//   it in messages. Asset<T> holds the path and nothing else; empty means none.
// - In files: the path as a string, or null / "" for none. A path must be a valid content name
//   (content_path.h). When the reader has an AssetSource (scene files always do) the file must exist
//   there, so a missing one is a load error "<file>: <JSON pointer>: no mesh \"meshes/x.glb\" (<where>:
//   <why>)" before any object is made. The check runs on the loading thread.
// - Written back as its path (null when empty); a clone keeps the path.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/reflect/content_path.h"
#include "platform/reflect/field_io.h"

namespace platform {

// Where asset paths are looked up while a file is read. Thread-safe.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // True when `path` names a file. Else false, with `where` the place looked at and `why` the reason.
    virtual bool AssetExists(std::string_view path, std::string& where, std::string& why) const = 0;
};

template <class T>
class Asset {
public:
    Asset() = default;
    explicit Asset(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    explicit operator bool() const { return !path_.empty(); }
    bool operator==(const Asset&) const = default;

private:
    std::string path_;
};

namespace detail {
// Checks an asset path's shape and, with ctx.assets, that its file exists. False (ctx failed) if not.
bool CheckAssetPath(const Json& j, std::string_view kind, std::string& path, ReadContext& ctx);
}  // namespace detail

template <class T>
struct FieldCodec<Asset<T>> {
    static void Read(const Json& j, Asset<T>& value, ReadContext& ctx) {
        std::string path;
        if (detail::CheckAssetPath(j, T::kAssetKind, path, ctx)) value = Asset<T>(std::move(path));
    }
    static Json Write(const Asset<T>& value, const FieldWriter&) {
        return value.empty() ? Json(nullptr) : Json(value.path());
    }
};

}  // namespace platform
