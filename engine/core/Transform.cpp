/*
 * Derives world placement by walking up the parent chain on each call, and turns world values back
 * into local ones. Nothing is cached, so a change to a parent shows at once and the cost grows
 * with depth.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::Parent() const {
    GameObject* p = owner->Parent();
    return p ? p->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    // World values must be read before Reparent; afterwards the same calls would go through the
    // new parent.
    Vec3 pos = Position();
    Quat rot = Rotation();
    Vec3 scale = LossyScale();
    owner->Reparent(newParent ? newParent->Owner() : nullptr);
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vec3 ps = newParent ? newParent->LossyScale() : Vec3::One();
        // A zero parent scale cannot be divided out, so the world value is used as it is. World 2
        // under parent 4 gives local 0.5.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
}

int Transform::ChildCount() const { return int(owner->Children().size()); }

Transform* Transform::GetChild(int i) const { return owner->Children()[size_t(i)]->transform(); }

Mat4 Transform::LocalToWorldMatrix() const {
    Mat4 local = Mat4::TRS(localPosition, localRotation, localScale);
    Transform* p = Parent();
    return p ? p->LocalToWorldMatrix() * local : local;
}

Vec3 Transform::Position() const {
    Transform* p = Parent();
    return p ? p->LocalToWorldMatrix().MultiplyPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = Parent();
    localPosition = p ? p->WorldToLocalMatrix().MultiplyPoint(world) : world;
}

Quat Transform::Rotation() const {
    Transform* p = Parent();
    return p ? p->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quat world) {
    Transform* p = Parent();
    // The parent's rotation is undone first, so that parent times local gives world again.
    localRotation = p ? (p->Rotation().Inverse() * world).Normalized() : world;
}

Vec3 Transform::LossyScale() const {
    Transform* p = Parent();
    return p ? Vec3::Scale(p->LossyScale(), localScale) : localScale;
}

void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - Position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (d.SqrLength() > 0) SetRotation(Quat::LookRotation(d, up));
}

}  // namespace engine
