// The render system and render assets on a host that is not the engine (this program links no
// engine).
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/StandaloneHost.h"

#include <gtest/gtest.h>

namespace {

using namespace eng;

TEST(RenderHost, RendersThroughTheHostsHookAndReadsItsAssetsFolder) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "gw-render-host";
    // An empty root drops any folder set earlier, so the next check passes only if constructing
    // the host sets the root.
    RenderAssets::SetRoot({});
    {
        // The inner block ends the host's life before the final check. The render system is
        // declared after the host, so it is destroyed first, while the host it refers to still
        // exists.
        hosttest::StandaloneHost host(root);
        EXPECT_EQ(RenderAssets::Root(), root);
        RenderSystem render(host);
        Scene& s = host.world().activeScene();
        GameObject* cam = s.CreateGameObject("Camera");
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
        GameObject* box = s.CreateGameObject("Box");
        box->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::Box());
        auto* r = box->AddComponent<MeshRenderer>();
        host.world().StartLifecycle({cam, box});
        EXPECT_FALSE(r->isVisible());
        host.Frame(0);
        EXPECT_TRUE(r->isVisible()) << "the render pass ran from the host's hook";
        // The camera sits at z = -10 looking along +z, so z = -20 is behind it.
        box->transform().SetPosition({0, 0, -20});
        host.Frame(0);
        EXPECT_FALSE(r->isVisible());
    }
    EXPECT_EQ(RenderAssets::Root(), std::filesystem::path(GW_ASSETS_DIR)) << "no host: the build's own folder";
}

} // namespace
