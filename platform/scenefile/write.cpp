// Saving objects in the file format, and the object header's own parts (reading it from an object,
// applying it to one, writing what differs from the defaults).
#include "platform/scene/component_type.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/scene_file.h"

namespace platform {

// Turns live objects into JSON that holds only what differs from a default header. WriteScene
// walks the roots, and WriteObject recurses through the children, taking a header snapshot with Of
// and letting WriteChanged filter it. ApplyTo goes the other way, copying a header onto an object.
ObjectHeader ObjectHeader::Of(const GameObject& object) {
    ObjectHeader h;
    h.tag = object.tag;
    h.layer.value = object.layer();
    h.active = object.activeSelf();
    const Transform* t = object.transform();
    h.position = t->localPosition();
    h.rotation = t->localEulerAngles();
    // WriteChanged compares exactly, so a leftover rotation such as (0, 0.00005, 0) would be saved
    // as a change; snapping it to zero keeps it out.
    if (glm::length(h.rotation) <= 1e-4f) h.rotation = glm::vec3(0.0f);
    h.scale = t->localScale();
    return h;
}

void ObjectHeader::ApplyTo(GameObject& object) const {
    object.tag = tag;
    object.SetLayer(layer.value);
    Transform* t = object.transform();
    t->SetLocalPosition(position);
    t->SetLocalEulerAngles(rotation);
    t->SetLocalScale(scale);
}

void ObjectHeader::WriteChanged(Json& out) const {
    static const Json defaults = [] {
        Json j;
        FieldWriter(j).WriteFields(ObjectHeader{});
        return j;
    }();
    Json mine;
    FieldWriter(mine).WriteFields(*this);
    // Both sides come from the same WriteFields, so keys line up; at() throws on a key the
    // defaults lack.
    for (auto it = mine.begin(); it != mine.end(); ++it)
        if (it.value() != defaults.at(it.key())) out[it.key()] = std::move(it.value());
}

Json WriteObject(const GameObject& object, const FieldWriter::Namer& namer) {
    Json o = Json::object();
    o["name"] = object.name;
    ObjectHeader::Of(object).WriteChanged(o);
    const Transform* t = object.transform();
    Json components = Json::array();
    for (const auto& c : object.components()) {
        // The transform's values are already in the header fields, so it gets no component entry.
        if (c.get() == t) continue;
        Json entry = Json::object();
        entry["type"] = c->type() ? c->type()->name : std::string("?");
        // A component whose type has no write function still leaves an entry holding just its
        // type.
        if (c->type() && c->type()->write) {
            FieldWriter writer(entry, namer);
            c->type()->write(*c, writer);
        }
        components.push_back(std::move(entry));
    }
    if (!components.empty()) o["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : t->children()) children.push_back(WriteObject(*child->gameObject(), namer));
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// An empty scene still gets an "objects" array, unlike the optional lists in WriteObject.
Json WriteScene(const Scene& scene) {
    Json objects = Json::array();
    for (const GameObject* root : scene.roots()) objects.push_back(WriteObject(*root));
    Json out = Json::object();
    out["objects"] = std::move(objects);
    return out;
}

}  // namespace platform
