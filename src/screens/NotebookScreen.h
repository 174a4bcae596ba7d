// The full-screen notebook the menu bar opens: the notes of one chapter, one
// per page, in letters or notes mode, a map whose location icons choose the
// chapter, page arrows, the chapter title and page number, a sketch per note
// and a first-time tutorial. It reads the game's notebook and writes nothing.
#pragma once

#include "game/TakeUseGamesBase.h"
#include "resources/ResourceGroups.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ActiveObject;
class TCommand;
class TWaver;

namespace Lume {
class Graphics;
class LumeAppBase;
class NotebookInfo;
class TRenderableString;
} // namespace Lume

class NotebookScreen : public TakeUseGamesBase {
public:
    static constexpr std::int32_t kLettersMask = 1;
    static constexpr std::int32_t kNotesMask = 6;

    // Reads the notebook from the active profile; the saved cursor starts as
    // the application's current one, so a leave before the set-up restores it.
    explicit NotebookScreen(Lume::LumeAppBase* app);
    // A screen ready to be pushed that runs onClose when it leaves: what the
    // menu bar's notebook maker hands out.
    static std::shared_ptr<NotebookScreen> Create(Lume::LumeAppBase* app, std::function<void()> onClose);

    std::string GetTypeName() const override { return "NotebookScreen"; }

    // The game screen's arrival, the fader, Start; then the group "Notebook"
    // queued and background loading started.
    void AddedToManager(Lume::WidgetManager* manager) override;
    // Empties the queue, covers the screen, resets and queues the set-up after the cover time.
    void Start() override;
    // mOnClose, the fade, then the pop and the saved cursor back.
    void Leave() override;
    void Reset() override;
    void UpdateTick() override;
    void Draw(Lume::Graphics* g) override;

    // --- Browsing ---
    void NextPage();
    void PreviousPage();
    void ShowLetters();
    void ShowNotes();
    // The icon object named "ICON_<code>" was clicked.
    void OnMapClick(const std::string& objectName);
    void SetChapterGlow(const std::string& chapter, bool on);
    void TutorialStep(int step);

    // --- For the tests and the screens that open the notebook ---
    const std::string& GetChapter() const { return msChapter; }
    bool IsLettersMode() const { return mbLetters; }
    std::int32_t GetPage() const { return miPage; }
    const std::vector<std::wstring>& GetPageTexts() const { return mPageTexts; }
    const std::vector<std::string>& GetPageNames() const { return mPageNames; }
    const std::wstring& GetPageText() const { return msPageText; }
    const std::wstring& GetChapterTitle() const { return msChapterTitle; }
    const std::wstring& GetPageNumber() const { return msPageNumber; }
    const std::vector<std::shared_ptr<ActiveObject>>& GetMapButtons() const { return mMapButtons; }
    const std::shared_ptr<ActiveObject>& GetArrowLeft() const { return mArrowLeft; }
    const std::shared_ptr<ActiveObject>& GetArrowRight() const { return mArrowRight; }
    const std::shared_ptr<ActiveObject>& GetBookmarkLetters() const { return mBookmarkLetters; }
    const std::shared_ptr<ActiveObject>& GetBookmarkNotes() const { return mBookmarkNotes; }
    const std::shared_ptr<ActiveObject>& GetExit2() const { return mExit2; }
    const std::shared_ptr<ActiveObject>& GetExit3() const { return mExit3; }
    const std::shared_ptr<Lume::TRenderableString>& GetTextString() const { return mTextString; }
    const std::shared_ptr<Lume::TRenderableString>& GetChapterString() const { return mChapterString; }
    const std::shared_ptr<Lume::TRenderableString>& GetPageNrString() const { return mPageNrString; }
    const std::shared_ptr<TWaver>& GetWaverLeft() const { return mWaverLeft; }
    float GetTextFadingTime() const { return mfTextFadingTime; }
    float GetBookmarkSlideTime() const { return mfBookmarkSlideTime; }
    float GetMapFadeTime() const { return mfMapFadeTime; }
    float GetWaverDamping() const { return mfWaverDamping; }
    std::int32_t GetSavedCursor() const { return miSavedCursor; }
    bool IsSetUp() const { return mbSetUp; }
    sSubGame& GetSubGame() { return mSubGame; }

    std::function<void()> mOnClose;

private:
    void SetUp();
    float ReadVariable(const char* name) const;
    void CreateMapButtons();
    void CreateArrows();
    void CreateBookmarks();
    void CreateTexts();
    void RefreshPageList();
    void ShowPage();
    // The second half of a page turn: the new texts, arrows and sketch fade in.
    void ShowPageContent();
    void OnBookmarkEnter(bool letters);
    void OnBookmarkLeave(bool letters);
    void SlideClip(const std::string& path, float dx, float dy);
    void SetMode(bool letters);
    std::shared_ptr<Lume::TFader> ImageFader(const std::string& path) const;
    std::wstring Localized(const std::string& id) const;

    sSubGame mSubGame;
    Lume::ResourceGroupRef mResources;
    bool mbLoadResources = true;
    Lume::NotebookInfo* mNotebook = nullptr;
    // A copy: the notebook's own result buffer changes with its next query.
    std::vector<std::wstring> mPageTexts;
    std::vector<std::string> mPageNames;
    std::wstring msPageText;
    std::wstring msChapterTitle;
    std::wstring msPageNumber;
    std::vector<std::shared_ptr<ActiveObject>> mMapButtons;
    std::shared_ptr<ActiveObject> mArrowLeft;
    std::shared_ptr<ActiveObject> mArrowRight;
    std::shared_ptr<ActiveObject> mBookmarkLetters;
    std::shared_ptr<ActiveObject> mBookmarkNotes;
    std::shared_ptr<Lume::TRenderableString> mTextString;
    std::shared_ptr<Lume::TRenderableString> mChapterString;
    std::shared_ptr<Lume::TRenderableString> mPageNrString;
    std::shared_ptr<TWaver> mWaverLeft;
    std::shared_ptr<TWaver> mWaverRight;
    std::shared_ptr<TCommand> mArrowFadeLeft;
    std::shared_ptr<TCommand> mArrowFadeRight;
    std::string msChapter = "1";
    bool mbLetters = false;
    std::int32_t miPage = 0;
    bool mbHoverLetters = false;
    bool mbHoverNotes = false;
    float mfButtonsFadeTime = 0.0f;
    float mfTextFadingTime = 0.0f;
    float mfWaverScale = 0.0f;
    float mfWaverSpeed = 0.0f;
    float mfWaverDamping = 0.0f;
    float mfBookmarkSlideTime = 0.0f;
    float mfMapFadeTime = 0.0f;
    std::shared_ptr<ActiveObject> mExit3;
    std::shared_ptr<ActiveObject> mExit2;
    std::int32_t miSavedCursor = 0;
    std::shared_ptr<TCommand> mSetUpCommand;
    bool mbSetUp = false;
    bool mbLeaving = false;
};
