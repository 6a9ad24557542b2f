/*
 * Converts between the parameters a libvisual plug-in holds and the text values that settings are
 * kept in. To describe an actor, it first walks the plug-in's settings panel and gathers hints by
 * parameter name, then goes through the parameter container and joins each entry with its hints.
 * To set values, it takes such a description back, checks each setting against it and writes
 * through the setter of the matching type. Finished descriptions stay in one map for the whole
 * process; that map has no lock of its own and relies on the caller's.
 */
#include "vis/plugins/LibvisualParams.h"

#include <map>
#include <utility>

namespace velmora::vis::plugins::libvisual {

namespace {

using Type = ActorParam::Type;

// Decides what can be edited at all: describing, collecting choices and setting values each skip
// an entry that gives nothing here.
std::optional<Type> typeOf(VisParamEntry* entry) {
    switch (visual_param_entry_get_type(entry)) {
    case VISUAL_PARAM_ENTRY_TYPE_INTEGER:
        return Type::Integer;
    case VISUAL_PARAM_ENTRY_TYPE_FLOAT:
        return Type::Float;
    case VISUAL_PARAM_ENTRY_TYPE_DOUBLE:
        return Type::Double;
    case VISUAL_PARAM_ENTRY_TYPE_STRING:
        return Type::String;
    case VISUAL_PARAM_ENTRY_TYPE_COLOR:
        return Type::Colour;
    default:
        return std::nullopt; // palettes, objects: nothing a dialog edits
    }
}

// The type must be the entry's own, from typeOf, since it picks the getter. A null string reads as
// empty and a null colour as black.
std::string textOf(VisParamEntry* entry, Type type) {
    switch (type) {
    case Type::Integer:
        return integerText(visual_param_entry_get_integer(entry));
    case Type::Float:
        return realText(double(visual_param_entry_get_float(entry)), type);
    case Type::Double:
        return realText(visual_param_entry_get_double(entry), type);
    case Type::String: {
        const char* text = visual_param_entry_get_string(entry);
        return text ? text : "";
    }
    case Type::Colour: {
        const VisColor* c = visual_param_entry_get_color(entry);
        // Packs red highest: r 255, g 128, b 0 gives 0xFF8000.
        return c ? colourText(uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | c->b) : colourText(0);
    }
    }
    return {};
}

// What the plug-in's settings panel says about a parameter.
struct Hints {
    std::string label;
    std::string hint;
    bool ranged = false;
    double minimum = 0, maximum = 0, step = 1;
    int decimals = 0;
    bool check = false;
    std::vector<ActorParam::Choice> choices;
};

VisParamEntry* paramOf(VisUIWidget* widget) {
    return VISUAL_UI_MUTATOR(widget)->param;
}

// Walks the panel in its order: a label names the setting of the next
// editor after it (the panels pair them in rows of a box or a table).
void walk(VisUIWidget* widget, std::string& pendingLabel, std::map<std::string, Hints>& hints,
          int depth) {
    // A container without a child, or a plug-in without a panel, arrives here as null. The depth
    // limit bounds the recursion; widgets nested deeper than 32 levels give no hints.
    if (!widget || depth > 32) return;
    // A table's list holds entries that wrap their widgets, while boxes and notebooks list the
    // widgets directly, so the flag must match the list or the cast is wrong.
    auto children = [&](VisList* list, bool tableEntries) {
        VisListEntry* at = nullptr;
        while (void* item = visual_list_next(list, &at)) {
            VisUIWidget* child = tableEntries ? static_cast<VisUITableEntry*>(item)->widget
                                              : static_cast<VisUIWidget*>(item);
            walk(child, pendingLabel, hints, depth + 1);
        }
    };
    const VisUIWidgetType type = visual_ui_widget_get_type(widget);
    switch (type) {
    case VISUAL_WIDGET_TYPE_BOX:
        children(&VISUAL_UI_BOX(widget)->childs, false);
        return;
    case VISUAL_WIDGET_TYPE_TABLE:
        children(&VISUAL_UI_TABLE(widget)->childs, true);
        return;
    case VISUAL_WIDGET_TYPE_NOTEBOOK:
        children(&VISUAL_UI_NOTEBOOK(widget)->childs, false);
        return;
    case VISUAL_WIDGET_TYPE_CONTAINER:
    case VISUAL_WIDGET_TYPE_FRAME:
        walk(VISUAL_UI_CONTAINER(widget)->child, pendingLabel, hints, depth + 1);
        return;
    case VISUAL_WIDGET_TYPE_LABEL: {
        const char* text = VISUAL_UI_LABEL(widget)->text;
        // The label is shared through the whole recursion, so one in the first cell of a row
        // reaches an editor in the next. A second label before any editor replaces the first.
        pendingLabel = text ? text : "";
        return;
    }
    case VISUAL_WIDGET_TYPE_ENTRY:
    case VISUAL_WIDGET_TYPE_SLIDER:
    case VISUAL_WIDGET_TYPE_NUMERIC:
    case VISUAL_WIDGET_TYPE_COLOR:
    case VISUAL_WIDGET_TYPE_COLORBUTTON:
    case VISUAL_WIDGET_TYPE_POPUP:
    case VISUAL_WIDGET_TYPE_LIST:
    case VISUAL_WIDGET_TYPE_RADIO:
    case VISUAL_WIDGET_TYPE_CHECKBOX:
        break;
    default:
        return;
    }
    VisParamEntry* param = paramOf(widget);
    // An editor tied to no named parameter leaves the pending label for the next editor.
    if (!param || !visual_param_entry_get_name(param)) return;
    // A setting shown twice (a slider beside a number) keeps its first hints.
    const auto [it, added] = hints.try_emplace(visual_param_entry_get_name(param));
    Hints& h = it->second;
    if (!added) {
        // The label before a repeated editor is dropped here, or it would name the next, unrelated
        // setting.
        pendingLabel.clear();
        return;
    }
    // Taking the label also empties it, so a following editor without one does not inherit this
    // name.
    h.label = std::exchange(pendingLabel, std::string());
    if (const char* tip = visual_ui_widget_get_tooltip(widget)) h.hint = tip;
    if (type == VISUAL_WIDGET_TYPE_SLIDER || type == VISUAL_WIDGET_TYPE_NUMERIC) {
        const VisUIRange* range = VISUAL_UI_RANGE(widget);
        // A reversed range, such as 10 to 0, leaves the setting unranged.
        h.ranged = range->min <= range->max;
        h.minimum = range->min;
        h.maximum = range->max;
        // A step of zero or less becomes 1, and a negative precision becomes 0 decimals.
        h.step = range->step > 0 ? range->step : 1;
        h.decimals = range->precision > 0 ? range->precision : 0;
    }
    if (type == VISUAL_WIDGET_TYPE_POPUP || type == VISUAL_WIDGET_TYPE_LIST ||
        type == VISUAL_WIDGET_TYPE_RADIO || type == VISUAL_WIDGET_TYPE_CHECKBOX) {
        VisUIChoice* choice = VISUAL_UI_CHOICE(widget);
        VisListEntry* at = nullptr;
        while (auto* entry = static_cast<VisUIChoiceEntry*>(
                   visual_list_next(&choice->choices.choices, &at))) {
            if (!entry->value) continue;
            const std::optional<Type> valueType = typeOf(entry->value);
            if (!valueType) continue;
            // Choice values go through the same textOf as the parameter's current value, so the
            // two can be compared as text.
            h.choices.push_back({entry->name ? entry->name : "", textOf(entry->value, *valueType)});
        }
        if (type == VISUAL_WIDGET_TYPE_CHECKBOX) {
            // A check box of the values 0 and 1; its own text names it.
            h.check =
                h.choices.size() == 2 && h.choices[0].value == "0" && h.choices[1].value == "1";
            if (const char* name = VISUAL_UI_CHECKBOX(widget)->name) h.label = name;
        }
    }
}

std::map<std::string, std::vector<ActorParam>>& descriptions() {
    static std::map<std::string, std::vector<ActorParam>> byActor;
    return byActor;
}

} // namespace

// A missing actor, plug-in or container gives an empty list, just like an actor without
// parameters.
std::vector<ActorParam> describeActor(VisActor* actor) {
    std::vector<ActorParam> params;
    VisPluginData* plugin = actor ? visual_actor_get_plugin(actor) : nullptr;
    VisParamContainer* container = plugin ? visual_plugin_get_params(plugin) : nullptr;
    if (!container) return params;
    std::map<std::string, Hints> hints;
    std::string pendingLabel;
    // Must come before the loop below, which looks up each entry's hints by name.
    walk(visual_plugin_get_userinterface(plugin), pendingLabel, hints, 0);
    VisListEntry* at = nullptr;
    while (auto* entry = static_cast<VisParamEntry*>(visual_list_next(&container->entries, &at))) {
        const char* name = visual_param_entry_get_name(entry);
        const std::optional<Type> type = typeOf(entry);
        if (!name || !type) continue;
        ActorParam param;
        param.name = name;
        param.type = *type;
        // The host describes an actor before it applies the stored settings, so the remembered
        // values are the actor's own.
        param.value = textOf(entry, *type);
        if (const auto h = hints.find(param.name); h != hints.end()) {
            param.label = h->second.label;
            param.hint = h->second.hint;
            param.ranged = h->second.ranged;
            param.minimum = h->second.minimum;
            param.maximum = h->second.maximum;
            param.step = h->second.step;
            param.decimals = h->second.decimals;
            param.check = h->second.check;
            param.choices = h->second.choices;
        }
        // Without a label of the actor's own the name stands for it, as a
        // label starts ("color" is shown "Color").
        if (param.label.empty()) {
            param.label = param.name;
            // An empty name is harmless: its first character reads as the terminator, which is
            // outside a to z.
            if (param.label[0] >= 'a' && param.label[0] <= 'z') param.label[0] -= 'a' - 'A';
        }
        params.push_back(std::move(param));
    }
    return params;
}

// Settings are applied in their order, so a later one for the same name wins. Names the
// description lacks are skipped.
void applyToActor(VisActor* actor, const std::vector<ActorParam>& description,
                  const ParamSettings& settings) {
    VisPluginData* plugin = actor ? visual_actor_get_plugin(actor) : nullptr;
    VisParamContainer* container = plugin ? visual_plugin_get_params(plugin) : nullptr;
    if (!container) return;
    for (const ParamSetting& setting : settings) {
        const ActorParam* param = nullptr;
        for (const ActorParam& p : description)
            if (p.name == setting.name) param = &p;
        if (!param) continue;
        const std::optional<std::string> value = normalise(*param, setting.value);
        VisParamEntry* entry = visual_param_container_get(container, param->name.c_str());
        // The live entry's type is checked again because the setter below is chosen by the
        // description. An unsupported type gives an empty optional, which equals no type.
        if (!value || !entry || typeOf(entry) != param->type) continue;
        switch (param->type) {
        case Type::Integer:
            visual_param_entry_set_integer(entry, integerOf(*value).value_or(0));
            break;
        case Type::Float:
            visual_param_entry_set_float(entry, float(realOf(*value).value_or(0)));
            break;
        case Type::Double:
            visual_param_entry_set_double(entry, realOf(*value).value_or(0));
            break;
        case Type::String: {
            std::string copy = *value; // libvisual copies it
            visual_param_entry_set_string(entry, copy.data());
            break;
        }
        case Type::Colour: {
            const uint32_t rgb = colourOf(*value).value_or(0);
            // The casts keep the low byte: 0xFF8000 shifted by 8 is 0xFF80, which becomes 0x80 for
            // green.
            visual_param_entry_set_color(entry, uint8_t(rgb >> 16), uint8_t(rgb >> 8),
                                         uint8_t(rgb));
            break;
        }
        }
    }
}

void rememberDescription(const std::string& actor, std::vector<ActorParam> description) {
    descriptions()[actor] = std::move(description);
}

// Returns a copy, so the caller can lay user values over it without changing the map. No value
// means never described; an empty list means described and without parameters.
std::optional<std::vector<ActorParam>> rememberedDescription(const std::string& actor) {
    const auto it = descriptions().find(actor);
    if (it == descriptions().end()) return std::nullopt;
    return it->second;
}

} // namespace velmora::vis::plugins::libvisual
