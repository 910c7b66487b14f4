/*
 * On start, passes its own key to TextLocalizer, which sets the label.
 */
#include "masterdata/UITextDisplayer.h"

#include "masterdata/TextLocalizer.h"

void UITextDisplayer::OnStart() { TextLocalizer::ShowOn(*this, uiTextKey); }
