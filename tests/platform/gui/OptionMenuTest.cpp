// Option menus: entries, submenus, and the scripted takeFocus that reports a
// choice to the listener of the menu holding it.
#include "platform/gui/Frame.h"
#include "platform/gui/OffscreenContext.h"
#include "platform/gui/OptionMenu.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {
struct Listener : CControlListener {
    struct Call { CDrawContext* context; CControl* control; int32_t tag; int32_t current; };
    std::vector<Call> calls;
    void valueChanged(CDrawContext* context, CControl* control) override {
        auto* menu = dynamic_cast<COptionMenu*>(control);
        ASSERT_NE(menu, nullptr);
        calls.push_back({context, control, control->getTag(), menu->getCurrent()});
    }
};

// The editor's shape: a main menu in the frame with two submenus.
struct Menus : ::testing::Test {
    Listener listener;
    CFrame frame{CRect(0, 0, 500, 682), nullptr, nullptr};
    COffscreenContext& screen = *frame.getOffscreen();
    COptionMenu* main = new COptionMenu(CRect(500, 682, 500, 682), &listener, 0);
    COptionMenu* types = new COptionMenu(CRect(), &listener, 11);
    COptionMenu* points = new COptionMenu(CRect(), &listener, 10);

    Menus() {
        frame.addView(main);
        types->addEntry("Usecka", -1);
        types->addEntry("Lomena cara", -1);
        types->addEntry("Bezeirova krivka", -1);
        points->addEntry("3", -1);
        points->addEntry("4", -1);
        main->addEntry(points, "Vyber kontrolni bod");
        main->addEntry(types, "Nastav druh krivky");
        main->addEntry("Rozdel krivku", -1);
        main->addEntry("Odeber krivku", -1);
        main->setDirty(false);
    }
    void popUpAt(int32_t x, int32_t y) {
        main->setViewSize(CRect(x, y, x, y));
        main->takeFocus(&screen);
    }
};
} // namespace

TEST_F(Menus, EntriesTextsAndSubmenus) {
    EXPECT_EQ(main->getNbEntries(), 4);
    EXPECT_EQ(main->getTag(), 0);
    EXPECT_EQ(main->getSubMenu(0), points);
    EXPECT_EQ(main->getSubMenu(1), types);
    EXPECT_EQ(main->getSubMenu(2), nullptr);
    EXPECT_EQ(main->getSubMenu(9), nullptr);
    char text[kMenuEntryLength];
    ASSERT_TRUE(main->getEntry(1, text));
    EXPECT_STREQ(text, "Nastav druh krivky");
    EXPECT_FALSE(main->getEntry(4, text));
    EXPECT_FALSE(main->isDirty());

    EXPECT_EQ(types->getCurrent(text, true), -1) << "nothing chosen yet";
    EXPECT_STREQ(text, "");
    types->addEntry("first", 0);
    ASSERT_TRUE(types->getEntry(0, text));
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(types->getNbEntries(), 4);

    const std::string longText(200, 'x');
    points->addEntry(longText.c_str());
    ASSERT_TRUE(points->getEntry(2, text));
    EXPECT_EQ(std::string(text), longText.substr(0, kMenuEntryLength - 1));

    points->removeAllEntry();
    EXPECT_EQ(points->getNbEntries(), 0);
    EXPECT_EQ(points->getCurrent(), -1);
    EXPECT_FALSE(main->addEntry(main, "itself"));
}

TEST_F(Menus, ScriptedChoiceReachesTheListenerOfTheHoldingMenu) {
    struct Case {
        std::vector<int32_t> path;
        COptionMenu* Menus::*holder;
        int32_t tag;
        int32_t index;
        const char* text;
    };
    const Case cases[] = {
        {{1, 2}, &Menus::types, 11, 2, "Bezeirova krivka"},
        {{0, 1}, &Menus::points, 10, 1, "4"},
        {{2}, &Menus::main, 0, 2, "Rozdel krivku"},
        {{3}, &Menus::main, 0, 3, "Odeber krivku"},
    };
    for (const Case& k : cases) {
        listener.calls.clear();
        screen.chooseMenuEntry(k.path);
        popUpAt(120, 300);
        ASSERT_EQ(listener.calls.size(), 1u);
        const auto& call = listener.calls[0];
        EXPECT_EQ(call.control, this->*k.holder);
        EXPECT_EQ(call.context, &screen);
        EXPECT_EQ(call.tag, k.tag);
        EXPECT_EQ(call.current, k.index);
        char text[kMenuEntryLength];
        EXPECT_EQ((this->*k.holder)->getCurrent(text, true), k.index);
        EXPECT_STREQ(text, k.text);
    }
    EXPECT_EQ(screen.menuPopups.back(), CPoint(120, 300));
}

TEST_F(Menus, DismissalsAndImpossibleChoicesDeliverNothing) {
    screen.dismissMenu();
    popUpAt(10, 10);
    popUpAt(10, 10);               // empty queue: dismissed too
    screen.chooseMenuEntry({1});   // an entry that opens a submenu is no choice
    popUpAt(10, 10);
    screen.chooseMenuEntry({2, 0}); // no submenu there
    popUpAt(10, 10);
    screen.chooseMenuEntry({1, 7}); // no such entry
    popUpAt(10, 10);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(screen.menuPopups.size(), 5u);
    EXPECT_EQ(main->getCurrent(), -1);
}

TEST_F(Menus, ListenerMayReleaseTheMenusDuringItsNotification) {
    struct Closing : CControlListener {
        CFrame* frame;
        void valueChanged(CDrawContext*, CControl*) override { frame->removeAll(true); }
    } closing;
    closing.frame = &frame;
    types->setListener(&closing);
    screen.chooseMenuEntry({1, 0});
    popUpAt(0, 0); // under ASan: no use after free
    EXPECT_EQ(frame.getNbViews(), 0);
}
