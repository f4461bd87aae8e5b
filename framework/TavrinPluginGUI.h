// Base of every module window: a borderless double-buffered window with a drag bar
// carrying the module's name and an "X" hide button. Its draw() asks the module whether
// a value changed and, if so, has the derived window read the values back first.
// The window owns its widgets (the toolkit destroys them with it); the host owns the window.
#pragma once

#include <string>

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

class Fl_DragBar;
class TavrinPlugin;

class TavrinPluginGUI : public Fl_Double_Window {
public:
    TavrinPluginGUI(int w, int h, TavrinPlugin *o);
    // A window under the given name, for one that shows no module object of its own; its
    // class then draws without asking GetPlugin.
    TavrinPluginGUI(int w, int h, const std::string &Name);
    ~TavrinPluginGUI() override;

    void draw() override;

    virtual void UpdateValues() = 0;
    virtual TavrinPlugin *GetPlugin() = 0;

    static void cb_Hide(Fl_Button *o, void *v);
    void cb_Hide_i(Fl_Button *o, void *v);

    Fl_DragBar *DragBar;
    Fl_Button *HideButton;

private:
    std::string Name;  // the drag bar's label text must outlive the bar
};
