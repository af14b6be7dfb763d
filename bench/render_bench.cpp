// Drawing a frame of a crowd of characters on a track: building the draw lists (CPU only), and the
// whole frame drawn with GL at 540 x 960 (BM_DrawCrowdScene).
//
// A runner object carries the crowd as children (each a SkinnedMeshRenderer with a blob shadow and an
// Animator running at its own phase, half of them near the camera and half beyond the level-of-detail
// distance), and the track is 40 slabs with a number on every other one, the crowd's count above it and
// a splash going off. The runner moved in the last fixed steps, so every character goes through the
// interpolated-pose path. The list-building rows involve no GL: this is what a frame costs before the
// driver sees it.
//
// BM_DrawCrowdScene/characters:N: the same scene drawn into an offscreen 540 x 960 framebuffer, 600
// frames an iteration, each the engine's frame and the GL work finished (bench/drawn_frames.h), with
// the camera riding with the runner so the crowd stays in view, its members 20 abreast and a little
// apart as a crowd stands (the list-building rows pack them closer). On whatever GL the machine has (Mesa's
// llvmpipe here: LP_NUM_THREADS picks its rasterizer threads).
#include <benchmark/benchmark.h>

#include "drawn_frames.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_system.h"
#include "platform/backend/headless/egl_context.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

namespace {

using namespace platform;

struct MoveForward : Component {
    void FixedUpdate() override { transform()->Translate({0, 0, 0.1f}); }
};

struct CrowdScene {
    Engine engine;
    // drawn: a RenderSystem records the poses (and draws once given an output), and the camera rides
    // with the runner; otherwise a bare sampler does the recording.
    explicit CrowdScene(int characters, bool drawn = false) {
        Scene& scene = engine.ActiveScene();
        GameObject* cam = scene.CreateObject("Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0, 7, -10});
        cam->transform()->SetEulerAngles({22, 0, 0});
        cam->AddComponent<Camera>();
        auto track = std::make_shared<Material>(), blue = std::make_shared<Material>();
        for (int i = 0; i < 40; ++i) {
            GameObject* slab = scene.CreateObject("Slab");
            slab->transform()->SetPosition({0, -0.5f, i * 8.0f});
            slab->transform()->SetLocalScale({4, 1, 7.5f});
            slab->AddComponent<MeshFilter>()->mesh = "Box";
            slab->AddComponent<MeshRenderer>()->SetSharedMaterial(track);
            if (i % 2 == 0) {
                GameObject* number = scene.CreateObject("Number");
                number->transform()->SetPosition({0, 1.5f, i * 8.0f});
                number->AddComponent<TextMesh>()->text = std::to_string(10 + i);
            }
        }
        std::string error;
        AnimatorControllerPtr controller = AnimatorControllers::Load("animators/Character.json", error);
        GameObject* runner = scene.CreateObject("Runner");
        runner->AddComponent<MoveForward>();
        GameObject* count = scene.CreateObject("Count", runner->transform());
        count->transform()->SetLocalPosition({0, 2, 0});
        count->AddComponent<TextMesh>()->text = std::to_string(characters);
        scene.CreateObject("Splash")->AddComponent<ParticleSystem>();
        for (int i = 0; i < characters; ++i) {
            GameObject* c = scene.CreateObject("Member", runner->transform());
            // Drawn, the crowd stands as a crowd does, a little apart: 20 abreast, a row every 0.6.
            if (drawn)
                c->transform()->SetLocalPosition({(i % 20) * 0.45f - 4.3f, 0, (i / 20) * 0.6f});
            else
                c->transform()->SetLocalPosition({(i % 40) * 0.1f - 2.0f, 0, (i / 40) * 0.8f});
            c->AddComponent<SkinnedMeshRenderer>()->SetSharedMaterial(blue);
            auto* anim = c->AddComponent<Animator>();
            anim->controller = controller;
            anim->Play("Run", 0, static_cast<float>(i % 17) / 17.0f);
        }
        // The render system's sampling, as the frame would do it after physics.
        struct Sampler : EngineSystem {
            void FixedStep(const FrameInfo&) override { SampleFixedStepPoses(); }
        };
        if (drawn) {
            engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
            cam->transform()->SetParent(runner->transform());
        } else {
            engine.AddSystem(std::make_unique<Sampler>(), SystemOrder::Drawing);
        }
        for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
    }
};

void BM_BuildDrawList(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    CrowdScene scene(characters);
    DrawList list;
    BuildDrawList(Camera::main(), {540, 960}, 0.5f, list);  // warm: the buffers reach their size
    for (auto _ : state) {
        BuildDrawList(Camera::main(), {540, 960}, 0.5f, list);
        benchmark::DoNotOptimize(list.batches.data());
    }
    size_t batches = 0;
    for (const DrawBatch& b : list.batches) batches += b.instances.empty() ? 0 : 1;
    state.counters["characters"] = characters;
    state.counters["instances"] = static_cast<double>(list.instanceCount());
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["culled"] = static_cast<double>(list.culled);
    state.counters["sprites"] = static_cast<double>(list.sprites.size());
    state.counters["per_renderer"] =
        benchmark::Counter(static_cast<double>(list.considered),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildDrawList)->ArgName("characters")->Arg(500)->Arg(2000)->Arg(5000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// What each fixed step adds: recording every renderer's pose for the smoothing.
void BM_SamplePoses(benchmark::State& state) {
    CrowdScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) SampleFixedStepPoses();
    state.counters["renderers"] = static_cast<double>(Renderer::All().size());
}
BENCHMARK(BM_SamplePoses)->ArgName("characters")->Arg(2000)->Unit(benchmark::kMicrosecond);

// What each frame adds for the animation: every Animator's transitions, time and pose.
void BM_AnimateCrowd(benchmark::State& state) {
    CrowdScene scene(static_cast<int>(state.range(0)));
    AnimatorSystem& system = AnimatorSystem::Of(scene.engine);
    FrameInfo frame;
    frame.deltaTime = 1.0f / 60;
    for (auto _ : state) system.Animate(frame);
    state.counters["animators"] = static_cast<double>(Animator::All().size());
}
BENCHMARK(BM_AnimateCrowd)->ArgName("characters")->Arg(2000)->Unit(benchmark::kMicrosecond);

// The frame as the screen gets it: draw calls stay the same from 10 to 5,000 characters.
void BM_DrawCrowdScene(benchmark::State& state) {
    std::string error;
    std::unique_ptr<HeadlessGlContext> gl = HeadlessGlContext::Create(error);
    if (!gl || !gl->MakeCurrent()) {
        state.SkipWithError(("no GL: " + error).c_str());
        return;
    }
    {
        const int characters = static_cast<int>(state.range(0));
        CrowdScene scene(characters, true);
        RenderTarget target;
        if (!target.Create({540, 960}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* render = scene.engine.System<RenderSystem>();
        render->SetOutput(target.framebuffer(), target.size());
        for (int i = 0; i < 60; ++i) scene.engine.Frame(1.0 / 60);  // shaders compiled, buffers grown
        glFinish();
        bench::TimeDrawnFrames(state, 600, [&] { scene.engine.Frame(1.0 / 60); });
        state.counters["characters"] = characters;
        state.counters["draw_calls"] = render->stats().drawCalls;
        state.counters["instances"] = static_cast<double>(render->stats().instances);
        state.counters["triangles"] = static_cast<double>(render->stats().triangles);
    }
}
BENCHMARK(BM_DrawCrowdScene)
    ->ArgName("characters")
    ->Arg(10)
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
