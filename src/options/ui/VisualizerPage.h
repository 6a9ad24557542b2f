#pragma once
// The options window's "Visualizer" tab.

#include "options/ui/OptionsPage.h"

namespace velmora::options {

class VisualizerPage : public OptionsPage {
    Q_OBJECT
public:
    explicit VisualizerPage(const OptionsContext& context, QWidget* parent = nullptr);
};

} // namespace velmora::options
