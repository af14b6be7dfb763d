// Object pools: look-up by name, copies made up front and on demand, reuse, returns, and the end of the
// pool with its scene.
#include "platform/pool/object_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/engine.h"

namespace platform {
namespace {

// Counts its callbacks, so a test can tell a fresh copy from a reused one.
class Counter final : public Component {
public:
    // The counts separate one life from many uses: a copy wakes once in its life but is enabled on
    // each spawn, so a copy spawned, returned and spawned again reads awakes 1, enables 2,
    // disables 1.
    int awakes = 0, enables = 0, disables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

class PoolTest : public ::testing::Test {
protected:
    // Must stay above scene: members are initialised in declaration order, and scene is bound by
    // asking this engine for its active scene.
    Engine engine;
    Scene& scene = engine.ActiveScene();

    // Builds a template with a Counter and a pose away from the origin, so a copy left at the
    // origin would show up in a position check. The object is created active and switched to the
    // wanted state last.
    GameObject* Template(const std::string& name, bool active) {
        GameObject* t = scene.CreateObject(name);
        t->AddComponent<Counter>();
        t->transform()->SetPosition({1, 2, 3});
        t->SetActive(active);
        return t;
    }
    // The pool's object is created switched off so that poolName and items are filled in before
    // the pool wakes. On an active object the pool could wake inside AddComponent with no name and
    // nothing to preload.
    ObjectPool* Pool(const std::string& name, GameObject* prefab, int preload) {
        GameObject* o = scene.CreateInactiveObject(name + "Pool");
        auto* pool = o->AddComponent<ObjectPool>();
        pool->poolName = name;
        pool->items.push_back({prefab, preload});
        o->SetActive(true);
        return pool;
    }
    // Destroy only marks an object; it is really gone after the frame ends, so tests call this to
    // get past that point.
    void Frame() { engine.Frame(1.0 / 60); }
};

TEST_F(PoolTest, PoolsAreFoundByNameWhileTheyLive) {
    ObjectPool* fx = Pool("FX", Template("Splash", false), 0);
    ObjectPool* ui = Pool("UIPool", Template("Coin", false), 0);
    EXPECT_EQ(Pools::Get("FX"), fx);
    EXPECT_EQ(Pools::Get("UIPool"), ui);
    EXPECT_EQ(Pools::Get("Nope"), nullptr);
    // The look-up is checked on both sides of the frame: first while the pool still exists but is
    // marked for destruction, then once it is gone. The other pool must stay registered
    // throughout.
    Destroy(fx->gameObject());
    EXPECT_EQ(Pools::Get("FX"), nullptr) << "a pool on its way out is not handed out";
    Frame();
    EXPECT_EQ(Pools::Get("FX"), nullptr);
    EXPECT_EQ(Pools::Get("UIPool"), ui);
}

TEST_F(PoolTest, PreloadedCopiesOfAnActiveTemplateWaitSilentlyUntilSpawned) {
    // An active template is the harder case, since a plain clone of it would wake at once. The
    // preloaded copies have to be held back until Spawn switches them on.
    GameObject* prefab = Template("Splash", true);
    ObjectPool* pool = Pool("FX", prefab, 3);
    EXPECT_EQ(pool->CopyCount(prefab), 3);
    EXPECT_EQ(pool->FreeCount(prefab), 3);
    GameObject* copy = pool->Spawn(prefab);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->GetComponent<Counter>()->awakes, 1) << "no callback ran before the spawn";
    EXPECT_EQ(copy->GetComponent<Counter>()->enables, 1);
    EXPECT_EQ(copy->transform()->position(), glm::vec3(1, 2, 3)) << "placed at the template's pose";
    EXPECT_EQ(pool->FreeCount(prefab), 2);
}

TEST_F(PoolTest, ASpawnTakesAFreeCopyAndClonesOneMoreWhenNoneIsFree) {
    GameObject* prefab = Template("Coin", false);
    // With one copy preloaded, the first spawn uses it up and the second has to clone, which is
    // why the count reaches 2.
    ObjectPool* pool = Pool("UIPool", prefab, 1);
    GameObject* a = pool->Spawn(prefab);
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation. The given position
    // replaces the template's (1, 2, 3).
    GameObject* b = pool->Spawn(prefab, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->transform()->position(), glm::vec3(5, 0, 0));
    EXPECT_EQ(pool->CopyCount(prefab), 2);
    EXPECT_TRUE(pool->Despawn(a));
    EXPECT_FALSE(a->activeSelf()) << "a returned copy is kept switched off";
    EXPECT_EQ(a->GetComponent<Counter>()->disables, 1);
    GameObject* again = pool->Spawn(prefab);
    EXPECT_EQ(again, a) << "the returned copy is reused";
    EXPECT_EQ(a->GetComponent<Counter>()->awakes, 1);
    EXPECT_EQ(a->GetComponent<Counter>()->enables, 2);
    EXPECT_EQ(pool->CopyCount(prefab), 2);
}

TEST_F(PoolTest, ACopyReturnedTwiceIsReturnedOnce) {
    GameObject* prefab = Template("Coin", false);
    ObjectPool* pool = Pool("UIPool", prefab, 0);
    GameObject* a = pool->Spawn(prefab);
    EXPECT_TRUE(pool->Despawn(a));
    // The refused second return must also leave the copy untouched, hence the check that disables
    // is still 1. If it were queued as free twice, two later spawns would share one object.
    EXPECT_FALSE(pool->Despawn(a));
    EXPECT_EQ(a->GetComponent<Counter>()->disables, 1);
    // Two spawns now get two copies, not the same one twice.
    GameObject* x = pool->Spawn(prefab);
    GameObject* y = pool->Spawn(prefab);
    EXPECT_NE(x, y);
    EXPECT_TRUE(pool->IsSpawned(x) && pool->IsSpawned(y));
}

TEST_F(PoolTest, ForeignObjectsAndUnlistedTemplates) {
    GameObject* prefab = Template("Coin", false);
    ObjectPool* pool = Pool("UIPool", prefab, 0);
    GameObject* stranger = scene.CreateObject("Stranger");
    EXPECT_FALSE(pool->Despawn(stranger));
    EXPECT_TRUE(stranger->activeSelf()) << "an object the pool never made is left alone";
    GameObject* other = Template("Text", false);
    GameObject* copy = pool->Spawn(other);
    ASSERT_NE(copy, nullptr) << "an unlisted template becomes an item of its own";
    EXPECT_EQ(pool->CopyCount(other), 1);
    // The look-up goes by the template's name, Coin, and not by the name of a copy, which carries
    // the (Clone) suffix.
    EXPECT_EQ(pool->Spawn(std::string_view("Coin"))->name, "Coin(Clone)");
    EXPECT_EQ(pool->Spawn(std::string_view("Nothing")), nullptr);
    EXPECT_EQ(pool->Spawn(nullptr), nullptr);
}

TEST_F(PoolTest, DestroyedCopiesAreForgottenAndReplaced) {
    GameObject* prefab = Template("Coin", false);
    ObjectPool* pool = Pool("UIPool", prefab, 0);
    GameObject* a = pool->Spawn(prefab);
    // The destroyed copy drops out of the count at once although the object lives until the frame
    // ends. In that gap Despawn still accepts it, but the next Spawn has to clone a new one, so
    // only b is counted after the frame.
    Destroy(a);
    EXPECT_EQ(pool->CopyCount(prefab), 0);
    EXPECT_TRUE(pool->Despawn(a)) << "still there until the frame ends";
    GameObject* b = pool->Spawn(prefab);
    EXPECT_NE(b, a) << "a copy on its way out is never handed out again";
    Frame();
    EXPECT_EQ(pool->CopyCount(prefab), 1);
}

// A burst: a thousand copies out at once and back, then half of the free ones destroyed. The copy
// returned last goes out first, a destroyed copy is never handed out, and the pool forgets the
// destroyed ones as it grows again, however the burst left it.
TEST_F(PoolTest, ABurstOfCopiesComesBackAndDestroyedOnesAreForgotten) {
    GameObject* prefab = Template("Text", false);
    ObjectPool* pool = Pool("FX", prefab, 3);
    std::vector<Ref<GameObject>> out;
    // The three preloaded copies go out first and the other 997 are cloned on demand, so the total
    // is exactly 1000 with none free.
    for (int i = 0; i < 1000; ++i) out.emplace_back(pool->Spawn(prefab));
    EXPECT_EQ(pool->CopyCount(prefab), 1000);
    EXPECT_EQ(pool->FreeCount(prefab), 0);
    for (auto& copy : out) {
        EXPECT_TRUE(pool->Despawn(copy.Get()));
        EXPECT_EQ(copy->transform()->parent(), pool->transform()) << "free copies wait under the pool";
    }
    EXPECT_EQ(pool->Spawn(prefab), out.back().Get()) << "the copy returned last goes out first";
    // Puts the borrowed copy back, so that all 1000 are free again before half of them are
    // destroyed.
    pool->Despawn(out.back().Get());
    // Even indices 0 to 998 go, which is 500 copies; the 500 at odd indices stay, among them the
    // one returned last. Dead entries are therefore spread all through the free copies and not
    // gathered at one end.
    for (size_t i = 0; i < out.size(); i += 2) Destroy(out[i].Get());
    Frame();
    EXPECT_EQ(pool->CopyCount(prefab), 500);
    EXPECT_EQ(pool->FreeCount(prefab), 500);
    std::vector<GameObject*> again;
    // 3000 spawns outrun the 500 survivors, so 2500 more are cloned. This mixes reuse, skipping of
    // dead entries and growth in one run, and the total has to come out at 3000 with no dead copy
    // counted.
    for (int i = 0; i < 3000; ++i) {
        GameObject* copy = pool->Spawn(prefab);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->IsDestroyPending());
        EXPECT_TRUE(pool->IsSpawned(copy));
        again.push_back(copy);
    }
    EXPECT_EQ(pool->CopyCount(prefab), 3000);
    for (GameObject* copy : again) EXPECT_TRUE(pool->Despawn(copy));
    EXPECT_EQ(pool->FreeCount(prefab), 3000);
}

TEST_F(PoolTest, ThePoolAndItsCopiesGoWithTheirScene) {
    GameObject* prefab = Template("Coin", false);
    ObjectPool* pool = Pool("UIPool", prefab, 2);
    // One copy stays out and the other is returned, so both a spawned and a waiting copy are
    // covered. They are held as Ref because a Ref reads as empty once its object is gone, where a
    // raw pointer would dangle.
    Ref<GameObject> spawned = pool->Spawn(prefab);
    Ref<GameObject> free = pool->Spawn(prefab);
    pool->Despawn(free.Get());
    // No frame follows: the clear itself must end the objects and unregister the pool. The pool
    // pointer must not be used after this line.
    scene.Clear();
    EXPECT_FALSE(spawned);
    EXPECT_FALSE(free);
    EXPECT_EQ(Pools::Get("UIPool"), nullptr);
}

}  // namespace
}  // namespace platform
