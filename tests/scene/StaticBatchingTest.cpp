// Static batching: which renderers are combined, under which root, with what counts; and the scene
// preparation's two ways of batching a level's "Scene" object.

#include <gmock/gmock.h>

#include "SceneFixture.h"
#include "engine/render/StaticBatching.h"
#include "scene/SceneMgr.h"

namespace Vela::Testing {
namespace {

using Engine::StaticBatch;
using Engine::StaticBatching;

class StaticBatchingTest : public SceneFixture {
protected:
    // Builds a scene in which RockA and RockB share a material and Tree has its own. RockB is
    // hidden in two ways, by an inactive parent and by a disabled renderer, so the tests can show
    // that neither keeps it out of a batch.
    StaticBatchingTest() {
        root = SceneObject::Create("Scene");
        rockA = MakeMesh("RockA", "Assets/Materials/rock.mat", 100, root);
        Ref<SceneObject> ruins = SceneObject::Create("Ruins", root);
        ruins->SetActive(false);
        rockB = MakeMesh("RockB", "Assets/Materials/rock.mat", 50, ruins);
        rockB->GetComponent<MeshRenderer>()->SetEnabled(false);
        tree = MakeMesh("Tree", "Assets/Materials/tree.mat", 30, root);
    }
    // The static flag is changed by the scene entry test and would carry over into later tests.
    ~StaticBatchingTest() override { SceneMgr::combineSingle = true; }

    static int BatchOf(const Ref<SceneObject>& object) {
        return object->GetComponent<MeshRenderer>()->StaticBatchId();
    }
    static bool Batched(const Ref<SceneObject>& object) {
        return object->GetComponent<MeshRenderer>()->IsPartOfStaticBatch();
    }

    Ref<SceneObject> root, rockA, rockB, tree;
};

TEST_F(StaticBatchingTest, ARootIsBatchedWholeByMaterialInactiveObjectsIncluded) {
    // Marker has a renderer and the rocks' material but no mesh filter. If it were taken in, the
    // rock batch would count 3 renderers instead of 2.
    Ref<SceneObject> noMesh = SceneObject::Create("Marker", root);
    noMesh->AddComponent<MeshRenderer>()->sharedMaterial = {"Assets/Materials/rock.mat"};
    Ref<SceneObject> noMaterial = MakeMesh("Bare", "", 10, root);

    std::vector<StaticBatch> made = StaticBatching::Combine(root);
    ASSERT_EQ(made.size(), 2u);
    // The checks by index rely on the order of the result: the rock batch comes first, then the
    // tree's. The rock batch sums both meshes, 100 + 50 = 150 vertices.
    EXPECT_EQ(made[0].material.path, "Assets/Materials/rock.mat");
    EXPECT_EQ(made[0].rendererCount, 2);
    EXPECT_EQ(made[0].vertexCount, 150);
    EXPECT_EQ(made[1].material.path, "Assets/Materials/tree.mat");
    EXPECT_EQ(made[1].rendererCount, 1);
    EXPECT_EQ(made[1].vertexCount, 30);

    EXPECT_EQ(BatchOf(rockA), made[0].id);
    EXPECT_EQ(BatchOf(rockB), made[0].id) << "inactive and disabled: batched all the same";
    EXPECT_EQ(BatchOf(tree), made[1].id);
    EXPECT_NE(made[0].id, made[1].id);
    EXPECT_EQ(rockB->GetComponent<MeshRenderer>()->StaticBatchRoot(), root);
    EXPECT_FALSE(Batched(noMesh)) << "no mesh to combine";
    EXPECT_FALSE(Batched(noMaterial)) << "nothing to draw it with";
    EXPECT_EQ(engine->Rendering().Batches().size(), 2u);

    // The second call finds nothing new, since the suitable renderers already belong to a batch.
    // An empty root gives an empty result too, not a failure.
    EXPECT_TRUE(StaticBatching::Combine(root).empty()) << "a renderer is batched once";
    EXPECT_TRUE(StaticBatching::Combine(Ref<SceneObject>()).empty());
}

TEST_F(StaticBatchingTest, AGroupIsBatchedWithoutItsChildrenAndBatchesOfGoneRootsAreDropped) {
    Ref<SceneObject> parent = MakeMesh("Wall", "Assets/Materials/rock.mat", 8, root);
    Ref<SceneObject> child = MakeMesh("Brick", "Assets/Materials/rock.mat", 8, parent);
    // This form takes exactly the listed objects and uses the root just as the batch's owner. Wall
    // and RockA make 2 renderers; Brick stays out although it is a child of Wall and has the same
    // material.
    std::vector<StaticBatch> made = StaticBatching::Combine({parent, rockA}, root);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rendererCount, 2);
    EXPECT_FALSE(Batched(child));

    // Destroying the root ends its batch. After the next Combine the list holds one entry, the one
    // for Other, which also shows that a single renderer can form a batch.
    engine->DestroyImmediate(root);
    Ref<SceneObject> other = SceneObject::Create("Other");
    MakeMesh("Lone", "Assets/Materials/rock.mat", 4, other);
    StaticBatching::Combine(other);
    ASSERT_EQ(engine->Rendering().Batches().size(), 1u);
    EXPECT_EQ(engine->Rendering().Batches()[0].root, other);
}

TEST_F(StaticBatchingTest, SceneEntryBatchesTheSceneWholeOrOnlyItsSharedMaterials) {
    struct Case {
        bool combineSingle;
        bool treeBatched;
    };
    // With combineSingle on, the whole hierarchy is batched, Lone included. With it off, a
    // material needs more than one renderer: A and B share theirs and are combined, while Lone is
    // the only one with the tree material.
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.combineSingle ? "combineSingle" : "by material groups");
        Ref<SceneObject> scene = SceneObject::Create("Level");
        Ref<SceneObject> a = MakeMesh("A", "Assets/Materials/rock.mat", 10, scene);
        Ref<SceneObject> hidden = SceneObject::Create("Hidden", scene);
        hidden->SetActive(false);
        // B sits under an inactive object, yet must count towards the shared material; otherwise A
        // would be alone and the second case would batch nothing.
        Ref<SceneObject> b = MakeMesh("B", "Assets/Materials/rock.mat", 10, hidden);
        Ref<SceneObject> lone = MakeMesh("Lone", "Assets/Materials/tree.mat", 10, scene);

        SceneMgr::combineSingle = c.combineSingle;
        // CombineMesh works on the object it is given, whatever its name, and that object becomes
        // the batch root even for the deeper B.
        SceneMgr::CombineMesh(scene);
        EXPECT_TRUE(Batched(a));
        EXPECT_TRUE(Batched(b)) << "inactive objects are included";
        EXPECT_EQ(BatchOf(a), BatchOf(b)) << "one shared material, one batch";
        EXPECT_EQ(a->GetComponent<MeshRenderer>()->StaticBatchRoot(), scene);
        EXPECT_EQ(Batched(lone), c.treeBatched);
        // The next case builds the same hierarchy again with renderers that belong to no batch
        // yet.
        engine->DestroyImmediate(scene);
    }
    SceneMgr::CombineMesh(Ref<SceneObject>());  // nothing, and no failure
}

}  // namespace
}  // namespace Vela::Testing
