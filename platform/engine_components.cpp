/*
 * Ties the engine's C++ component types to the strings by which scene files name them.
 * Registration is one explicit call rather than static initialisers, so it has to run before a
 * scene naming these components is loaded. Each type is passed as a template argument, which is
 * why the header of every module involved is included here and nowhere needs to be pulled in by
 * the public header.
 */
#include "platform/engine_components.h"

#include "platform/audio/audio_source.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/pool/object_pool.h"
#include "platform/reflect/register.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace platform {

void RegisterEngineComponents() {
    // Set before the first Register, so any later call returns at once and no name is registered
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    // The engine's own components that scene files may name.
    ComponentRegistry::Register<Button>("Button");
    // The string, not the class name, is what scene files contain: changing it breaks the scenes
    // that use it, while the class can be renamed freely.
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Canvas>("Canvas");
    // The one entry whose scene name differs from its class name.
    ComponentRegistry::Register<UIImage>("Image");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<Rigidbody>("Rigidbody");
    ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<MeshFilter>("MeshFilter");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    ComponentRegistry::Register<RenderSettings>("RenderSettings");
    ComponentRegistry::Register<ObjectPool>("ObjectPool");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<TextMesh>("TextMesh");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<Animator>("Animator");
}

}  // namespace platform
