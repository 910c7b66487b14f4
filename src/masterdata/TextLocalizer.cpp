/*
 * Looks up a key's localized text once, at start, and writes it into the Text beside the
 * component.
 */
#include "masterdata/TextLocalizer.h"

#include "common/CommonExtension.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Text.h"

void TextLocalizer::ShowOn(const Component& component, const std::string& key) {
    if (Text* label = component.GetComponent<Text>()) label->text = CommonExtension::ToLocalizedText(key);
}

void TextLocalizer::OnStart() { ShowOn(*this, key); }
