// The manifest's dependency lists: all dependencies, each after its own, in a fixed order; a
// cycle is an error naming its bundles.

#include <gmock/gmock.h>

#include "app/pack/BundleGraph.h"

namespace Vela::App::Pack {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(BundleGraphTest, ListsEveryDependencyAfterItsOwnInKeyOrder) {
    // a needs c and b; b needs d; c needs d and e; e needs d.
    BundleGraph graph;
    graph.AddDependency("a", "c");
    graph.AddDependency("a", "b");
    graph.AddDependency("b", "d");
    graph.AddDependency("c", "e");
    graph.AddDependency("c", "d");
    graph.AddDependency("e", "d");
    graph.AddDependency("f", "f");
    graph.AddBundle("g");
    auto all = graph.AllDependencies();
    ASSERT_TRUE(all) << all.Error();
    EXPECT_THAT((*all)["a"], ElementsAre("d", "b", "e", "c"));
    EXPECT_THAT((*all)["b"], ElementsAre("d"));
    EXPECT_THAT((*all)["c"], ElementsAre("d", "e"));
    EXPECT_THAT((*all)["d"], IsEmpty());
    EXPECT_THAT((*all)["f"], IsEmpty()) << "a bundle does not depend on itself";
    EXPECT_THAT((*all)["g"], IsEmpty());
    EXPECT_EQ(
        ManifestJson(*all),
        R"({"format":1,"bundles":{"a":["d","b","e","c"],"b":["d"],"c":["d","e"],"d":[],"e":["d"],"f":[],"g":[]}})");
}

TEST(BundleGraphTest, ACycleIsAnErrorNamingItsBundles) {
    BundleGraph graph;
    graph.AddDependency("a.corvel3d", "b.corvel3d");
    graph.AddDependency("b.corvel3d", "c.corvel3d");
    graph.AddDependency("c.corvel3d", "b.corvel3d");
    auto all = graph.AllDependencies();
    ASSERT_FALSE(all);
    EXPECT_EQ(all.Error(), "bundles depend on each other in a cycle: b.corvel3d -> c.corvel3d -> b.corvel3d");
}

}  // namespace
}  // namespace Vela::App::Pack
