#pragma once
// The program's windows, each created once at start in this order and
// destroyed in reverse order at exit. Windows reach each other through these.

class TForm1;
class TPlaylist;
class TEq;
class TVisualizer;
class TForm2;
class TForm4;
class TFormPreset;

namespace velmora::app {

struct AppInstances {
    TForm1* form1 = nullptr;
    TPlaylist* playlist = nullptr;
    TEq* eq = nullptr;
    TVisualizer* visualizer = nullptr;
    TForm2* form2 = nullptr;
    TForm4* form4 = nullptr;
    TFormPreset* formPreset = nullptr;
};

} // namespace velmora::app
