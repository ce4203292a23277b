#include "picture.h"
#include "screen.h" // the terminal's control sequences

#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc {

struct TerminalPicture::Chafa {
    ChafaTermInfo *term = nullptr;
    ChafaSymbolMap *symbols = nullptr;
    ChafaCanvasConfig *config = nullptr;
    ChafaCanvas *canvas = nullptr;
    ~Chafa() {
        if (canvas) chafa_canvas_unref(canvas);
        if (config) chafa_canvas_config_unref(config);
        if (symbols) chafa_symbol_map_unref(symbols);
        if (term) chafa_term_info_unref(term);
    }
};

namespace {

ChafaSymbolTags Tags(SymbolSettings::Symbols symbols) {
    const unsigned blocks = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF |
                            CHAFA_SYMBOL_TAG_QUAD;
    switch (symbols) {
    case SymbolSettings::Symbols::Blocks: return static_cast<ChafaSymbolTags>(blocks);
    case SymbolSettings::Symbols::BlocksAndSextants: return static_cast<ChafaSymbolTags>(blocks | CHAFA_SYMBOL_TAG_SEXTANT);
    case SymbolSettings::Symbols::BlocksAndShades: return static_cast<ChafaSymbolTags>(blocks | CHAFA_SYMBOL_TAG_STIPPLE);
    case SymbolSettings::Symbols::All: break;
    }
    return CHAFA_SYMBOL_TAG_ALL;
}

ChafaDitherMode DitherMode(SymbolSettings::Dither dither) {
    switch (dither) {
    case SymbolSettings::Dither::None: return CHAFA_DITHER_MODE_NONE;
    case SymbolSettings::Dither::Ordered: return CHAFA_DITHER_MODE_ORDERED;
    case SymbolSettings::Dither::Diffusion: return CHAFA_DITHER_MODE_DIFFUSION;
    }
    return CHAFA_DITHER_MODE_NONE;
}

} // namespace

TerminalColours ColoursFromEnvironment() {
    const char *colorterm = std::getenv("COLORTERM");
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return TerminalColours::Truecolor;
    const char *term = std::getenv("TERM");
    if (term && (std::strstr(term, "256") || std::strstr(term, "kitty") || std::strstr(term, "direct")))
        return TerminalColours::Indexed256;
    return TerminalColours::Sixteen;
}

Placement PictureCells(int columns, int rows, double cell_aspect) {
    // The screen's own shape does not matter: every mode fills a 4:3 screen.
    Placement cells = PlacePicture(1, 1, false, columns, rows, cell_aspect);
    cells.factor_x = cells.factor_y = 0;
    return cells;
}

TerminalPicture::TerminalPicture(TerminalPixels pixels, TerminalColours colours, SymbolSettings settings)
    : pixels_(pixels), colours_(colours), settings_(settings),
      cells_(PictureCells(columns_, rows_, static_cast<double>(cell_width_) / cell_height_)) {}

TerminalPicture::~TerminalPicture() = default;

void TerminalPicture::SetArea(int columns, int rows, int cell_width, int cell_height) {
    // A terminal's answers are taken only within sane bounds, whatever it
    // says: a larger cell or picture would take more memory and time than
    // any real terminal needs.
    columns = std::clamp(columns, 1, kMaxCells);
    rows = std::clamp(rows, 1, kMaxCells);
    cell_width = cell_width > 0 ? std::min(cell_width, kMaxCellPixels) : 8;
    cell_height = cell_height > 0 ? std::min(cell_height, kMaxCellPixels) : 16;
    if (chafa_ && columns == columns_ && rows == rows_ && cell_width == cell_width_ && cell_height == cell_height_)
        return;
    columns_ = columns;
    rows_ = rows;
    cell_width_ = cell_width;
    cell_height_ = cell_height;
    // Sixel pixels are the terminal's own: the picture within
    // kMaxPicturePixels a side, centred in the area. The other modes fill
    // the area.
    const bool sixel = pixels_ == TerminalPixels::Sixel;
    const int used_columns = sixel ? std::min(columns, kMaxPicturePixels / cell_width) : columns;
    const int used_rows = sixel ? std::min(rows, kMaxPicturePixels / cell_height) : rows;
    cells_ = PictureCells(used_columns, used_rows, static_cast<double>(cell_width) / cell_height);
    cells_.x += (columns - used_columns) / 2;
    cells_.y += (rows - used_rows) / 2;
    // The terminal scales a kitty picture to its cells: one larger than
    // kMaxPicturePixels a side is sent with smaller cells of the same shape.
    const double shrink = std::min({1.0, static_cast<double>(kMaxPicturePixels) / (cells_.width * cell_width),
                                    static_cast<double>(kMaxPicturePixels) / (cells_.height * cell_height)});
    sent_cell_width_ = std::max(1, static_cast<int>(cell_width * shrink));
    sent_cell_height_ = std::max(1, static_cast<int>(cell_height * shrink));
    chafa_.reset();
}

void TerminalPicture::MakeCanvas() {
    chafa_ = std::make_unique<Chafa>();
    ChafaTermDb *db = chafa_term_db_get_default();
    gchar **environment = g_get_environ();
    chafa_->term = chafa_term_db_detect(db, environment);
    g_strfreev(environment);
    // Sequences the environment did not reveal (the terminal's answer may
    // have): taken from chafa's wide fallback.
    ChafaTermInfo *fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(chafa_->term, fallback);
    chafa_term_info_unref(fallback);

    ChafaCanvasConfig *config = chafa_->config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cells_.width, cells_.height);
    chafa_canvas_config_set_cell_geometry(config, sent_cell_width_, sent_cell_height_);
    const bool symbols = pixels_ == TerminalPixels::Symbols;
    chafa_canvas_config_set_pixel_mode(config, pixels_ == TerminalPixels::Kitty   ? CHAFA_PIXEL_MODE_KITTY
                                               : pixels_ == TerminalPixels::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                                  : CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, !symbols || colours_ == TerminalColours::Truecolor
                                                    ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                : colours_ == TerminalColours::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240
                                                                                          : CHAFA_CANVAS_MODE_INDEXED_16);
    // The 240 colours are chosen by how far they look (DIN99d) rather than
    // by their RGB distance, which turns a pale blue sky purple.
    if (symbols && colours_ == TerminalColours::Indexed256)
        chafa_canvas_config_set_color_space(config, CHAFA_COLOR_SPACE_DIN99D);
    chafa_canvas_config_set_dither_mode(config, symbols ? DitherMode(settings_.dither) : CHAFA_DITHER_MODE_NONE);
    // No contrast stretching or colour boosts: the screen's colours as
    // they are.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_color_extractor(config, settings_.median ? CHAFA_COLOR_EXTRACTOR_MEDIAN
                                                                     : CHAFA_COLOR_EXTRACTOR_AVERAGE);
    chafa_canvas_config_set_work_factor(config, 1.0f);
    chafa_->symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(chafa_->symbols, Tags(settings_.symbols));
    chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
    chafa_->canvas = chafa_canvas_new(config);
}

std::string TerminalPicture::Paint(const Frame &frame) {
    if (!chafa_) MakeCanvas();
    const Placement &cells = cells_;
    const int width = std::max(frame.width, 1), height = std::max(frame.height, 1);
    rgba_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 0; i < frame.pixels.size() && 4 * i < rgba_.size(); ++i) {
        rgba_[4 * i] = static_cast<uint8_t>(frame.pixels[i] >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(frame.pixels[i] >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(frame.pixels[i]);
        rgba_[4 * i + 3] = 255;
    }
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height,
                                 width * 4);
    GString *printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
    std::string out;
    out.reserve(printed->len + 64 + static_cast<std::size_t>(cells.height) * 12);
    const std::string column = ";" + std::to_string(cells.x + 1) + "H";
    if (pixels_ == TerminalPixels::Symbols) {
        // Each row at its place: no line feed ever scrolls the screen. Every
        // row of the area is cleared first (text shown over the last
        // picture may have reached past it).
        std::string_view all(printed->str, printed->len);
        for (int row = 0; row < rows_; ++row)
            if (row < cells.y || row >= cells.y + cells.height) out += "\x1b[" + std::to_string(row + 1) + ";1H\x1b[0m\x1b[2K";
        int row = 0;
        while (!all.empty() && row < cells.height) {
            std::size_t end = all.find('\n');
            out += "\x1b[" + std::to_string(cells.y + row + 1) + ";1H\x1b[0m\x1b[2K\x1b[" +
                   std::to_string(cells.y + row + 1) + column;
            out.append(all.substr(0, end));
            if (end == std::string_view::npos) break;
            all.remove_prefix(end + 1);
            ++row;
        }
        out += "\x1b[0m";
    } else {
        out += "\x1b[" + std::to_string(cells.y + 1) + column;
        if (pixels_ == TerminalPixels::Kitty) out += seq::kKittyDeleteAll; // the last picture goes, its data freed
        out.append(printed->str, printed->len);
    }
    g_string_free(printed, TRUE);
    return out;
}

} // namespace pc
