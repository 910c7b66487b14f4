#pragma once
// This application's manager; every other part reaches it through _instance.

#include "app/CommonAppManager.h"

class AppManager : public CommonAppManager {
public:
    static inline AppManager* _instance = nullptr;

    void OnCreate() override;
    void OnDestroy() override;
};
