// The header of a scene entry: what an object or prefab instance says about its object besides its
// name, id, components and children. One record with one field list, so parsing, prefab instances
// (which replace the prefab root's values key by key), building and saving all go through it.
//
// Contract:
// - Keys and defaults: "tag" ("Untagged"), "layer" (0; a whole number 0..31), "active" (true),
//   "position" ([0, 0, 0]), "rotation" (local euler degrees, [0, 0, 0]), "scale" ([1, 1, 1]).
// - Read with FieldReader::ReadListed (the entry's other keys are the parser's); each value is checked by
//   its field's codec, the layer by LayerNumber's.
// - ApplyTo sets tag, layer and the local transform; the active flag is the builder's to apply, since
//   roots are held switched off until the whole file exists.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "platform/reflect/field_io.h"

namespace platform {

// An object's layer as files write it: a whole number 0..31.
struct LayerNumber {
    int value = 0;
    bool operator==(const LayerNumber&) const = default;
};

template <>
struct FieldCodec<LayerNumber> {
    static void Read(const Json& j, LayerNumber& layer, ReadContext& ctx) {
        if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > 31)
            return ctx.Fail(fmt::format("expected a layer number 0..31, got {}", detail::Describe(j)));
        layer.value = j.get<int>();
    }
    static Json Write(const LayerNumber& layer, const FieldWriter&) { return Json(layer.value); }
};

struct ObjectHeader {
    std::string tag = "Untagged";
    LayerNumber layer;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // local euler degrees
    glm::vec3 scale{1.0f};

    template <class V>
    void Fields(V& v) {
        v.Field("tag", tag);
        v.Field("layer", layer);
        v.Field("active", active);
        v.Field("position", position);
        v.Field("rotation", rotation);
        v.Field("scale", scale);
    }

    // The header that describes `object` as it is now (a rotation within 1e-4 degrees of none is none).
    static ObjectHeader Of(const GameObject& object);
    void ApplyTo(GameObject& object) const;
    // Writes into `out` the keys whose values differ from a default header, in field-list order.
    void WriteChanged(Json& out) const;
};

}  // namespace platform
