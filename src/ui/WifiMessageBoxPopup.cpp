#include "ui/WifiMessageBoxPopup.h"

#include "common/TextLanguage.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

void WifiMessageBoxPopup::Show(Action clickOption, Action clickClose) {
    onClickOption = std::move(clickOption);
    onClickClose = std::move(clickClose);
    SceneManager::LoadScene(SceneName, LoadSceneMode::Additive);
}

// Requests made in one frame load one copy each; they are one box, so every copy goes (unloading
// by name would take the first copy, which may be another one, and leave this one loaded).
void WifiMessageBoxPopup::Hide() {
    Object().SetActive(false);
    for (Scene* scene : SceneManager::GetScenesByName(SceneName)) SceneManager::UnloadScene(*scene);
}

void WifiMessageBoxPopup::OnClickOptionButton() {
    Hide();
    if (onClickOption) onClickOption();
}

void WifiMessageBoxPopup::OnClickCloseButton() {
    Hide();
    if (onClickClose) onClickClose();
}

WifiMessageBoxPopup::Texts WifiMessageBoxPopup::TextsFor(int language) {
    switch (language) {
        case TextLanguage::French:
            return {"Cette chanson se télécharge en Wi-Fi.\nConnectez-vous au Wi-Fi dans les réglages.",
                    "Réglages", "Fermer"};
        case TextLanguage::Spanish:
            return {"Para descargar esta canción se necesita Wi-Fi.\nConéctate a una red Wi-Fi en Ajustes.", "Ajustes",
                    "Cerrar"};
        case TextLanguage::Korean:
            return {"이 노래를 받으려면 Wi-Fi가 필요해요.\n설정에서 Wi-Fi에 연결해 주세요.", "설정", "닫기"};
        case TextLanguage::ChineseSimplified:
            return {"下载这首歌需要 Wi-Fi。\n请在设置中连接 Wi-Fi。", "设置", "关闭"};
        default:
            return {"Downloading this song needs Wi-Fi.\nPlease connect to Wi-Fi in Settings.", "Settings", "Close"};
    }
}
