/*
 * Assembles the storage page as a tree of objects under one root canvas and hands its parts to the
 * StoragePage component through pointers. Build makes the root inactive, lets the helpers add the
 * heading, totals, list and popup manager, sets the remaining fields, and activates the root last.
 * Rows are not made here: the page receives Row as a template, together with the height each one
 * takes up in the list.
 */
#include "scenes/StoragePageLayout.h"

#include "engine/core/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "scenes/PopupScenes.h"
#include "scenes/SceneNodes.h"
#include "songs/StoragePage.h"
#include "songs/ThumbnailFactory.h"
#include "songs/VideoSetter.h"
#include "ui/PopupManager.h"

#include <string>

namespace {
using SceneNodes::Face;
using SceneNodes::ink;
using SceneNodes::Label;
using SceneNodes::Node;
using SceneNodes::white;
constexpr Color pageFace{0.93f, 0.96f, 1.0f, 1};
constexpr Color rowFace{1, 1, 1, 1};
constexpr Color softInk{0.45f, 0.43f, 0.55f, 1};
constexpr Color pill{1.0f, 0.85f, 0.4f, 1};
constexpr Color deleteRed{0.9f, 0.3f, 0.3f, 1};
constexpr Color noteOrange = SceneNodes::orange;

constexpr int pageOrder = 20;  // above the catalogue and the player, below the popup scenes
// The distance from the top of one row to the next, gap included: the visible row is 104 - 14 = 90
// high.
constexpr float rowHeight = 104;
constexpr float rowGap = 14;
constexpr float listWidth = 1160;
// Clears the totals, which start at 142 and are 70 high: they end at 212, which leaves 20 before
// the list.
constexpr float listTop = 232;

// A pill of large type for one total.
Text& Total(const std::string& name, SceneObject& parent, float x) {
    // `x` is the offset from the middle of the page. The two totals sit at -285 and 285 and are
    // 540 wide, so 570 - 540 = 30 stays free between them.
    RectTransform* rect = nullptr;
    SceneObject& object = Node(name, &parent, rect);
    rect->Place({0.5f, 0}, {x, 142}, {540, 70});
    Face(object, pill, 35);
    RectTransform* textRect = nullptr;
    Text& text = Label("Text", object, 36, TextAnchor::MiddleCenter, textRect);
    textRect->Stretch(20, 0, 20, 0);
    return text;
}

void AddHeader(SceneObject& page, StoragePage& storage) {
    SceneNodes::PageHeading heading = SceneNodes::PageHeader(page, pill);
    // The heading is a local, but its members are references, so these are the addresses of the
    // components themselves and stay good after the return.
    storage.closeButton = &heading.closeButton;
    storage.titleText = &heading.title;

    storage.deleteAllButton = &SceneNodes::CaptionPill("DeleteAllButton", page, deleteRed, "", 36, 16, {1, 0}, {-24, 30}, {250, 84});

    storage.usedText = &Total("Used", page, -285);
    storage.freeText = &Total("Free", page, 285);
}

void AddList(SceneObject& page, StoragePage& storage) {
    SceneNodes::ScrollArea list = SceneNodes::ScrollingWindow("List", page, "Content", SceneNodes::ScrollAxis::Vertical);
    // The height is what remains below listTop, less a margin of 16 at the bottom, measured on the
    // reference height.
    list.viewRect.Place({0.5f, 0}, {0, listTop}, {listWidth, RectTransform::referenceHeight - listTop - 16});
    SceneObject& view = list.view;
    storage.rowParent = &list.content;

    RectTransform* emptyRect = nullptr;
    // The empty-list text is a child of the window and not of the content, so it stays centred,
    // does not scroll, and is not among the rows if those are cleared.
    Text& empty = Label("Empty", view, 40, TextAnchor::MiddleCenter, emptyRect);
    emptyRect->Stretch(40, 40, 40, 40);
    empty.color = softInk;
    storage.emptyText = &empty;
}

void AddPopups(SceneObject& root, StoragePage& storage) {
    // The manager hangs on the root beside the page, so hiding the page object does not hide the
    // popups with it. The yes/no popup is the one template set; another kind of popup needs its
    // own template here.
    storage.popups = &SceneNodes::Popups(root, [](PopupManager& popups) {
        popups.yesNoPopupTemplate = [](SceneObject* parent) -> SceneObject& { return BuildYesNoPopup(parent); };
    });
}
}  // namespace

namespace StoragePageLayout {

SceneObject& Row(SceneObject* parent) {
    // Returns just the row's root, so the code that fills a row has to find the parts below it by
    // name or order. Renaming or moving a child here means changing that code too.
    RectTransform* rect = nullptr;
    SceneObject& row = Node("Row", parent, rect);
    // Every row starts at the top of its parent; moving it down to its own place in the list is
    // left to the code that uses the template.
    rect->Place({0.5f, 0}, {0, 0}, {listWidth, rowHeight - rowGap});
    Face(row, rowFace, 26);

    RectTransform* noteRect = nullptr;
    SceneObject& note = Node("Note", &row, noteRect);
    noteRect->Place({0, 0.5f}, {16, 0}, {66, 66});
    Face(note, noteOrange, 33).raycastTarget = false;
    RectTransform* glyphRect = nullptr;
    Text& glyph = Label("Picture", note, 40, TextAnchor::MiddleCenter, glyphRect);
    glyphRect->Stretch();
    glyph.text = "\u266A";
    glyph.color = white;

    RectTransform* titleRect = nullptr;
    Label("Title", row, 40, TextAnchor::MiddleLeft, titleRect);
    titleRect->Place({0, 0.5f}, {104, 0}, {620, 72});

    RectTransform* sizeRect = nullptr;
    Text& size = Label("Size", row, 38, TextAnchor::MiddleRight, sizeRect);
    sizeRect->Place({1, 0.5f}, {-270, 0}, {190, 64});
    size.color = softInk;

    SceneNodes::CaptionPill("DeleteButton", row, deleteRed, "", 36, 16, {1, 0.5f}, {-16, 0}, {230, 72});

    RectTransform* busyRect = nullptr;
    // Has the same place and size as the delete button, so one can stand in for the other without
    // shifting the row. It starts hidden, which leaves the button showing in a new row.
    SceneObject& busy = Node("Busy", &row, busyRect);
    busyRect->Place({1, 0.5f}, {-16, 0}, {230, 72});
    RectTransform* busyTextRect = nullptr;
    Text& busyText = Label("Text", busy, 32, TextAnchor::MiddleCenter, busyTextRect);
    busyTextRect->Stretch();
    busyText.color = softInk;
    busy.SetActive(false);
    return row;
}

StoragePage& Build(Button& openButton, ThumbnailFactory& factory, VideoSetter* player) {
    RectTransform* rootRect = nullptr;
    SceneObject& root = Node("StoragePage", nullptr, rootRect);
    rootRect->Stretch();
    root.AddComponent<Canvas>().sortingOrder = pageOrder;
    root.SetActive(false);  // the page's settings are in place before it is created
    auto& storage = root.AddComponent<StoragePage>();

    RectTransform* pageRect = nullptr;
    SceneObject& page = Node("Page", &root, pageRect);
    pageRect->Stretch();
    Face(page, pageFace, 0);  // takes every press, so the row below is out of reach
    // The component sits on the root and the visible page is a child, so the page can be hidden
    // while the component stays active.
    storage.page = &page;
    AddHeader(page, storage);
    AddList(page, storage);
    AddPopups(root, storage);

    storage.rowTemplate = [](SceneObject* parent) -> SceneObject& { return Row(parent); };
    storage.rowHeight = rowHeight;
    storage.openButton = &openButton;
    storage.thumbnailFactory = &factory;
    // Passed on as given, null included.
    storage.videoSetter = player;
    // Must stay the last step: a field set after this would come too late for anything the page
    // does when it is created.
    root.SetActive(true);
    return storage;
}

}  // namespace StoragePageLayout
