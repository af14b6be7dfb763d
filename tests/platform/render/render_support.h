// Shared by the drawing tests: one headless GL context for the whole test program, and a small way to
// build scenes in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend/headless/egl_context.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/engine.h"

namespace platform::render_test {

// The context, made on first use and never torn down (null when none can be made). Ending it would
// unload Mesa's driver before the leak checker runs, and the driver's own small leaks at exit would then
// show without names that tests/lsan.supp could match.
inline HeadlessGlContext* SharedContext(std::string* why = nullptr) {
    static std::string error;
    static HeadlessGlContext* context = HeadlessGlContext::Create(error).release();
    if (why) *why = error;
    return context;
}

// A second context sharing nothing with the first, as a WebGL context given back after a loss holds none
// of the lost one's objects. Made on first use and never torn down, like the shared one.
inline HeadlessGlContext* OtherContext(std::string* why = nullptr) {
    static std::string error;
    static HeadlessGlContext* context = HeadlessGlContext::Create(error).release();
    if (why) *why = error;
    return context;
}

// Skips the test cleanly on a machine without GL.
#define REQUIRE_GL_CONTEXT()                                                                 \
    do {                                                                                     \
        std::string why;                                                                     \
        if (!::platform::render_test::SharedContext(&why)) GTEST_SKIP() << "no GL: " << why; \
        ::platform::render_test::SharedContext()->MakeCurrent();                             \
    } while (0)

inline MaterialPtr MakeMaterial(Color color, bool lit = true) {
    auto m = std::make_shared<Material>();
    m->name = "test";
    m->mainColor = color;
    m->lit = lit;
    return m;
}

inline Color Hex(unsigned rgb, float alpha = 1.0f) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

struct SceneMaker {
    Scene& scene;

    GameObject* AddCamera(glm::vec3 position, glm::vec3 euler, float fov = 60.0f) {
        GameObject* o = scene.CreateObject("Camera");
        o->tag = "MainCamera";
        o->transform()->SetPosition(position);
        o->transform()->SetEulerAngles(euler);
        o->AddComponent<Camera>()->fieldOfView = fov;
        return o;
    }
    MeshRenderer* AddMesh(const char* mesh, glm::vec3 position, glm::vec3 scale, MaterialPtr material,
                          glm::vec3 euler = glm::vec3(0.0f), Transform* parent = nullptr) {
        GameObject* o = scene.CreateObject(mesh, parent);
        o->transform()->SetLocalPosition(position);
        o->transform()->SetLocalScale(scale);
        o->transform()->SetLocalEulerAngles(euler);
        o->AddComponent<MeshFilter>()->mesh = mesh;
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
    SkinnedMeshRenderer* AddCharacter(glm::vec3 position, MaterialPtr material, glm::vec3 euler = glm::vec3(0.0f),
                                      Transform* parent = nullptr) {
        GameObject* o = scene.CreateObject("Character", parent);
        o->transform()->SetLocalPosition(position);
        o->transform()->SetLocalEulerAngles(euler);
        auto* r = o->AddComponent<SkinnedMeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
};

}  // namespace platform::render_test
