/*
 * Hands out floating texts from a pool and tracks those in use. Creat takes an instance, places
 * it, starts its rise and records it with its object id; when the rise ends, the text calls Del,
 * which drops the record and sends the text back to its pool.
 */
#include "framework/pools/TextManager.h"

#include "platform/di/MemoryPool.h"
#include "platform/scene/Transform.h"

namespace Groundwork {

void TextFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractText::Factory>(container, "", poolSize, PrefabText, &transform());
}

AbstractText* TextManager::Take(eng::Transform* parent, eng::Vector3 posMir) {
    // Null when the pool cannot make an instance (its template is missing); the pool has said why.
    AbstractText* text = textFactory->Create();
    if (!text) return nullptr;
    eng::Transform& t = text->transform();
    // Parent and position must be set before GoToUp, which measures the rise from the local height
    // found then.
    t.SetParent(parent, true);
    t.SetPosition(posMir);
    return text;
}

void TextManager::Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp) {
    AbstractText* text = Take(parent, posMir);
    if (!text) return;
    text->GoToUp(textToUp);
    ListText[text] = text->id();
}

void TextManager::Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp,
                        float sizeText, float HightAnim) {
    AbstractText* text = Take(parent, posMir);
    if (!text) return;
    text->GoToUp(textToUp, sizeText, HightAnim);
    ListText[text] = text->id();
}

int TextManager::CountText() const {
    int n = 0;
    // A text destroyed with its parent can leave its entry behind, so the map's size may exceed
    // this count.
    for (const auto& [text, id] : ListText) n += eng::Object::IsAlive(id) ? 1 : 0;
    return n;
}

void TextManager::Del(AbstractText* text) {
    auto it = ListText.find(text);
    if (it == ListText.end()) return;
    // Copied first, because erasing invalidates the iterator. A repeated Del finds no entry and
    // does nothing.
    const eng::ObjectId id = it->second;
    ListText.erase(it);
    if (eng::Object::IsAlive(id)) text->Dispose();
}

} // namespace Groundwork
