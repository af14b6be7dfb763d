// Material: how a surface is painted. Content files under content/materials/<name>.json hold one each:
//     { "mainColor": "#3D7BFF", "lit": true }
//     { "mainColor": [1, 1, 1, 1], "mainTexture": "checker.png", "mainTextureScale": [4, 4] }
//
// Contract:
// - Materials are shared: every renderer naming the same file holds the same Material, so changing its
//   mainColor repaints all of them. A renderer's material() makes (once) a copy of its own.
// - Materials::Load(name) reads the file on first use and returns the same object afterwards; a missing
//   or broken file is an error naming the file and the JSON path, and loads nothing. Thread-safe, since
//   scene files are checked on the loading thread.
// - In scene files a material field is the file's name without ".json" ("Blue"), or null.
// - A main colour with alpha below 1 is drawn blended, after everything opaque.
// - Colours are display colours: "#3D7BFF" in a file is what appears on screen for an unlit surface.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/core/color.h"
#include "platform/reflect/field_codec.h"

namespace platform {

class Material {
public:
    std::string name;  // the content name (a renderer's own copy keeps it)
    Color mainColor = Color::White();
    std::string mainTexture;  // file under content/textures/, or empty
    glm::vec2 mainTextureScale{1.0f, 1.0f};
    glm::vec2 mainTextureOffset{0.0f, 0.0f};
    bool lit = true;

    bool transparent() const { return mainColor.a < 0.999f; }

    template <class V>
    void Fields(V& v) {
        v.Field("mainColor", mainColor);
        v.Field("mainTexture", mainTexture);
        v.Field("mainTextureScale", mainTextureScale);
        v.Field("mainTextureOffset", mainTextureOffset);
        v.Field("lit", lit);
    }
};

using MaterialPtr = std::shared_ptr<Material>;

class Materials {
public:
    // The shared material of <content root>/materials/<name>.json (ContentLibrary: the name is a content
    // name, a new root forgets the materials read under the last), or null with `error` set.
    static MaterialPtr Load(const std::string& name, std::string& error);
    // A material made in code, found by Load under `name` from now on (tests, generated content).
    static void Add(const std::string& name, MaterialPtr material);
    // Forgets every loaded material (renderers keep theirs alive).
    static void Clear();
    // The material a renderer without one is drawn with: lit white.
    static const MaterialPtr& Default();
};

template <>
struct FieldCodec<MaterialPtr> {
    static void Read(const Json& value, MaterialPtr& out, ReadContext& ctx);
    static Json Write(const MaterialPtr& value, const FieldWriter& w);
};

}  // namespace platform
