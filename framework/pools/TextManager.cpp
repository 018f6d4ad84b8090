/*
 * Shows floating texts taken from a pool and keeps a list of those that are out. Both Creat forms
 * place an instance with Take, start its rise and then list it with Track. When the rise ends,
 * TextStd calls Del, which unlists the text and disposes it. Liveness is asked of the stored id,
 * so a pointer to a destroyed text is compared but not followed.
 */
#include "framework/pools/TextManager.h"

#include "platform/di/MemoryPool.h"
#include "platform/scene/Transform.h"

#include <algorithm>

namespace Groundwork {

void TextFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractText::Factory>(container, "", poolSize, PrefabText, &transform());
}

AbstractText* TextManager::Take(eng::Transform* parent, eng::Vector3 posMir) {
    // Null when the pool cannot make an instance (its template is missing); the pool has said why.
    AbstractText* text = textFactory->Create();
    if (!text) return nullptr;
    eng::Transform& t = text->transform();
    t.SetParent(parent, true);
    // Parent and position are both settled before GoToUp, because TextStd measures its rise from
    // the local y they give.
    t.SetPosition(posMir);
    return text;
}

void TextManager::MakeRoomUnder(eng::Transform& parent) {
    // Counts the list's capacity, not its size, to cover texts still to come: 3 children and a
    // capacity of 64 reserve 67.
    parent.ReserveChildren(parent.childCount() + static_cast<int>(ListText.capacity()));
}

void TextManager::Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp) {
    AbstractText* text = Take(parent, posMir);
    if (!text) return;
    text->GoToUp(textToUp);
    Track(text);
}

void TextManager::Creat(eng::Transform* parent, eng::Vector3 posMir, const std::string& textToUp,
                        float sizeText, float HightAnim) {
    AbstractText* text = Take(parent, posMir);
    if (!text) return;
    text->GoToUp(textToUp, sizeText, HightAnim);
    Track(text);
}

void TextManager::Track(AbstractText* text) {
    const eng::ObjectId id = text->id();
    for (auto& entry : ListText) {
        if (entry.first == text) {
            entry.second = id;
            return;
        }
    }
    // Before growing, forget texts destroyed with their parents: nothing can dispose them.
    if (ListText.size() == ListText.capacity()) {
        std::erase_if(ListText, [](const auto& entry) { return !eng::Object::IsAlive(entry.second); });
        // Grows only if the purge freed nothing: 64 live entries in a full list of 64 make room
        // for 128.
        if (ListText.size() == ListText.capacity()) ListText.reserve(std::max<size_t>(64, ListText.size() * 2));
    }
    ListText.emplace_back(text, id);
}

int TextManager::CountText() const {
    int n = 0;
    for (const auto& [text, id] : ListText) n += eng::Object::IsAlive(id) ? 1 : 0;
    return n;
}

void TextManager::Del(AbstractText* text) {
    const auto it = std::find_if(ListText.begin(), ListText.end(), [text](const auto& entry) { return entry.first == text; });
    if (it == ListText.end()) return;
    // Copied first, since the last entry is about to overwrite this one and its id would then be
    // tested instead.
    const eng::ObjectId id = it->second;
    // Order does not matter: the last entry takes this one's place.
    *it = ListText.back();
    ListText.pop_back();
    if (eng::Object::IsAlive(id)) text->Dispose();
}

} // namespace Groundwork
