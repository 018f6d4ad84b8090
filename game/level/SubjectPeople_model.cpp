/*
 * Builds a person's skinned mesh at run time from a list of simple shapes, each attached to a
 * bone. Awake calls Build, which places every part in the renderer's local space, appends it to
 * shared vertex and index arrays, and gives the renderer the finished mesh together with its
 * bones. The bones' pose at that moment becomes the bind pose.
 */
#include "game/level/SubjectPeople_model.h"

#include "platform/math/Matrix4x4.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <memory>

namespace Runner {

using eng::Matrix4x4;
using eng::Vector3;

void SubjectPeople_model::Part::Fields(eng::FieldVisitor& f) {
    f("bone", bone);
    f("shape", shape);
    f("pos", pos);
    f("rot", rot);
    f("size", size);
    f("cell", cell);
}

void SubjectPeople_model::Fields(eng::FieldVisitor& f) {
    f("parts", parts);
    f("paletteColumns", paletteColumns);
    f("paletteRows", paletteRows);
    f("segments", segments);
}

void SubjectPeople_model::Awake() { Build(); }

namespace {

// A unit-sized primitive and the scale that gives it the part's full extents.
eng::MeshPtr UnitShape(SubjectPeople_model::Shape shape, int segments, const Vector3& size, Vector3& scale) {
    using Shape = SubjectPeople_model::Shape;
    namespace P = eng::Primitives;
    // Three is the least number of sides that encloses a volume.
    const int seg = std::max(segments, 3);
    switch (shape) {
    case Shape::Box: scale = size; return P::Box({1, 1, 1});
    case Shape::Sphere: scale = size; return P::Sphere(0.5f, seg, std::max(seg / 2 + 1, 3));
    case Shape::Capsule: {
        // Height includes the caps; a capsule flatter than wide is a sphere.
        const float width = std::max(size.x, size.z);
        // For size (0.4, 1, 0.2) the width is 0.4, giving radius 0.2, height 1 and scale (1, 1,
        // 0.5): the mesh is built round and then flattened in z.
        const float height = std::max(size.y, width);
        scale = {size.x / width, 1, size.z / width};
        return P::Capsule(width * 0.5f, height, seg, std::max(seg / 4, 2));
    }
    // The cylinder is built 2 high, so y is halved to reach the requested height.
    case Shape::Cylinder: scale = {size.x, size.y * 0.5f, size.z}; return P::Cylinder(0.5f, 2, seg);
    case Shape::Cone: scale = size; return P::Cone(0.5f, 1, seg);
    }
    // Reached when the stored shape value matches none of the cases; the part becomes a box.
    scale = size;
    return P::Box({1, 1, 1});
}

} // namespace

void SubjectPeople_model::Build() {
    if (built_) return;
    auto* skin = GetComponent<eng::SkinnedMeshRenderer>();
    if (!skin) return;
    // Set only once a renderer is found, so a call that found none does not block a later one.
    built_ = true;
    const Matrix4x4 toLocal = skin->transform().worldToLocalMatrix();
    std::vector<eng::Ref<eng::Transform>> bones;
    std::vector<Vector3> vertices, normals;
    std::vector<eng::Vector2> uv;
    std::vector<eng::Color> colors;
    std::vector<eng::BoneWeight> weights;
    std::vector<int> triangles;
    // At least one column and row keeps the divisions below valid. With 4 columns, cell 2 gives u
    // = 2.5 / 4 = 0.625, and cell 7 is clamped to 3, giving 0.875.
    const int columns = std::max(paletteColumns, 1);
    const int rows = std::max(paletteRows, 1);
    for (const Part& part : parts) {
        // A part without a bone hangs on the renderer's own transform.
        eng::Transform* bone = part.bone ? part.bone.get() : &skin->transform();
        int index = -1;
        // Parts on the same bone share one entry, so the position in bones is the index the
        // vertices store.
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].get() == bone) index = static_cast<int>(i);
        if (index < 0) {
            index = static_cast<int>(bones.size());
            bones.emplace_back(bone);
        }
        Vector3 scale;
        const eng::MeshPtr shape = UnitShape(part.shape, segments, part.size, scale);
        const Matrix4x4 m =
            toLocal * bone->localToWorldMatrix() * Matrix4x4::TRS(part.pos, eng::Quaternion::Euler(part.rot), scale);
        // Under uneven scale the plain matrix would tilt normals off the surface; the inverse
        // transpose keeps them perpendicular.
        const Matrix4x4 normalMatrix = m.inverse().transpose();
        // The centre of the part's palette cell, in the palette's first row.
        const eng::Vector2 cellUV{(static_cast<float>(std::clamp(part.cell, 0, columns - 1)) + 0.5f) / columns,
                                  0.5f / rows};
        // Each shape numbers its vertices from 0, so its triangles are shifted by the count
        // already stored: after a part of 24 vertices, index 0 becomes 24.
        const int base = static_cast<int>(vertices.size());
        const auto& vs = shape->vertices();
        const auto& ns = shape->normals();
        for (size_t v = 0; v < vs.size(); ++v) {
            vertices.push_back(m.MultiplyPoint3x4(vs[v]));
            normals.push_back(normalMatrix.MultiplyVector(v < ns.size() ? ns[v] : Vector3::up()).normalized());
            uv.push_back(cellUV);
            colors.push_back(eng::Color::white());
            eng::BoneWeight w;
            w.boneIndex0 = index;
            weights.push_back(w);
        }
        for (int t : shape->triangles()) triangles.push_back(base + t);
    }
    std::vector<Matrix4x4> bindposes;
    const Matrix4x4 skinToWorld = skin->transform().localToWorldMatrix();
    // Takes a vertex from renderer space into bone space. The order must match bones, and the pose
    // must be the one used for the vertices, or the parts would appear displaced.
    for (const auto& b : bones) bindposes.push_back(b->worldToLocalMatrix() * skinToWorld);

    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = gameObject().name();
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uv));
    mesh->SetColors(std::move(colors));
    mesh->SetTriangles(std::move(triangles));
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetBindposes(std::move(bindposes));
    mesh->RecalculateBounds();
    // Moved only now because the bind pose loop still reads the list.
    skin->bones = std::move(bones);
    if (!skin->bones.empty()) skin->rootBone = skin->bones.front();
    skin->SetSharedMesh(std::move(mesh));
}

} // namespace Runner
