/*
 * Shows a black screen with a centred text until the player reacts. Being added to the manager
 * raises the screen fader and calls Start, and a key press or mouse release calls Leave. Leave
 * queues an empty delayed call as a timer, and the end of that call has the application pop the
 * screen.
 */
#include "cutscenes/CutscenePlaceholder.h"

#include "app/AppGlobals.h"
#include "app/LumeAppBase.h"
#include "graphics/Graphics.h"
#include "resources/ResourceManager.h"
#include "scene/Command.h"
#include "scene/TextRenderables.h"

CutscenePlaceholder::CutscenePlaceholder(Lume::LumeAppBase* app) : GamesBase(app)
{
    Lume::LumeAppBase* owner = app != nullptr ? app : Lume::gApplication;
    Lume::ResourceManager* resources = owner != nullptr ? owner->mpResourceManager.get() : nullptr;
    Lume::Font* font = resources != nullptr ? resources->GetFontThrow("FONT_DEFAULT") : nullptr;
    auto text = std::make_shared<Lume::TRenderableString>(L"Cutscene placeholder\n(press any key to continue)",
                                                          font, true);
    text->SetJustification(0, true);
    mText = text;
}

CutscenePlaceholder::~CutscenePlaceholder() = default;

void CutscenePlaceholder::AddedToManager(Lume::WidgetManager* manager)
{
    TGameBaseWidget::AddedToManager(manager);
    // The base call above has to come first: it creates the screen fader, when a fade image is
    // set, that is raised here.
    ApplyFader();
    Start();
}

void CutscenePlaceholder::Start()
{
    FadeIn();
    Reset();
}

void CutscenePlaceholder::KeyDown(int key)
{
    GamesBase::KeyDown(key);
    Leave();
}

void CutscenePlaceholder::MouseUpAt(int x, int y)
{
    GamesBase::MouseUpAt(x, y);
    Leave();
}

void CutscenePlaceholder::Leave()
{
    // Further presses during the closing fade would take the screens below too.
    if (mLeaving)
        return;
    mLeaving = true;
    StartHook();
    const float delay = FadeIn();
    std::shared_ptr<TCommand> call = QueueDelayedCall([] {}, delay);
    Lume::LumeAppBase* app = GetApp() != nullptr ? GetApp() : Lume::gApplication;
    // The callback captures the application and not this screen, so it touches no member when it
    // runs after the fade.
    call->AddFinishCallback([app] {
        if (app != nullptr)
            app->PopScreenLater();
    });
}

void CutscenePlaceholder::Draw(Lume::Graphics* g)
{
    const Lume::Color saved = g->GetColor();
    g->SetColor(Lume::Color(0, 0, 0, 255));
    g->FillRect(0, 0, 1024, 768);
    // The caller's colour is back before the text and GamesBase draw, so the black fill does not
    // tint them.
    g->SetColor(saved);
    if (mText)
        mText->Draw(g, Lume::MakeTranslationTransform(512.0f, 384.0f));
    GamesBase::Draw(g);
}
