/*
 * Draws a frame as terminal output through chafa. SetArea records the cell grid and drops the
 * chafa objects when it changes; the next Paint builds them again, scales the frame to the size
 * CanvasSize gives, hands the pixels to chafa and adds cursor moves to what it prints. The chafa
 * objects and the pixel buffers stay between paints, so repeated frames of one area skip the
 * set-up.
 */
#include "terminal_picture.h"

#include <chafa.h>

#include <cstdlib>
#include <cstring>

namespace pc {

// Holds one reference to each chafa object and gives it back on destruction; members still null
// are skipped.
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

// COLORTERM is compared whole and decides first; TERM is only searched for parts, so
// xterm-256color gives Indexed256 and plain xterm gives Sixteen. An unset variable matches
// nothing.
TerminalColours ColoursFromEnvironment() {
    const char *colorterm = std::getenv("COLORTERM");
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return TerminalColours::Truecolor;
    const char *term = std::getenv("TERM");
    if (term && (std::strstr(term, "256") || std::strstr(term, "kitty") || std::strstr(term, "direct")))
        return TerminalColours::Indexed256;
    return TerminalColours::Sixteen;
}

TerminalPicture::TerminalPicture(TerminalPixels pixels, TerminalColours colours)
    : pixels_(pixels), colours_(colours) {}

// Defined here, where Chafa is a complete type: unique_ptr cannot delete it from the header's
// declaration alone.
TerminalPicture::~TerminalPicture() = default;

// Sizes of zero or less are replaced before anything is compared or stored, so CanvasSize never
// divides by a zero cell height and the canvas has at least one cell.
void TerminalPicture::SetArea(int columns, int rows, int cell_width, int cell_height) {
    columns = columns > 0 ? columns : 1;
    rows = rows > 0 ? rows : 1;
    cell_width = cell_width > 0 ? cell_width : 8;
    cell_height = cell_height > 0 ? cell_height : 16;
    if (chafa_ && columns == columns_ && rows == rows_ && cell_width == cell_width_ && cell_height == cell_height_)
        return;
    columns_ = columns;
    rows_ = rows;
    cell_width_ = cell_width;
    cell_height_ = cell_height;
    // The area goes into the chafa config only when Paint builds it, so a new area needs new
    // objects.
    chafa_.reset();
}

// A symbol cell has 8 x 8 chafa pixels whatever its shape on the screen, so those pixels are not
// square: 80 x 24 cells of 8 x 16 give 640 x 192 with an aspect of 0.5. In the pixel modes the
// same area is 640 x 384 with square pixels.
void TerminalPicture::CanvasSize(int *width, int *height, double *pixel_aspect) const {
    if (pixels_ == TerminalPixels::Symbols) {
        *width = columns_ * CHAFA_SYMBOL_WIDTH_PIXELS;
        *height = rows_ * CHAFA_SYMBOL_HEIGHT_PIXELS;
        *pixel_aspect = static_cast<double>(cell_width_) / cell_height_;
    } else {
        *width = columns_ * cell_width_;
        *height = rows_ * cell_height_;
        *pixel_aspect = 1.0;
    }
}

std::string TerminalPicture::Paint(const Frame &frame) {
    if (!chafa_) {
        chafa_ = std::make_unique<Chafa>();
        ChafaTermDb *db = chafa_term_db_get_default();
        // g_get_environ returns a copy that belongs to the caller, hence the g_strfreev once the
        // terminal is detected.
        gchar **environment = g_get_environ();
        chafa_->term = chafa_term_db_detect(db, environment);
        g_strfreev(environment);
        // Sequences the environment did not reveal (the terminal's answer
        // may have): taken from chafa's wide fallback.
        ChafaTermInfo *fallback = chafa_term_db_get_fallback_info(db);
        chafa_term_info_supplement(chafa_->term, fallback);
        chafa_term_info_unref(fallback);

        chafa_->config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(chafa_->config, columns_, rows_);
        chafa_canvas_config_set_cell_geometry(chafa_->config, cell_width_, cell_height_);
        chafa_canvas_config_set_pixel_mode(chafa_->config, pixels_ == TerminalPixels::Kitty   ? CHAFA_PIXEL_MODE_KITTY
                                                           : pixels_ == TerminalPixels::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                                              : CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_canvas_mode(chafa_->config,
                                            colours_ == TerminalColours::Truecolor    ? CHAFA_CANVAS_MODE_TRUECOLOR
                                            : colours_ == TerminalColours::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240
                                                                                      : CHAFA_CANVAS_MODE_INDEXED_16);
        // Replaces the mode set just above: colours_ limits symbols only, while sixel and kitty
        // pictures are made from full colour.
        if (pixels_ != TerminalPixels::Symbols)
            chafa_canvas_config_set_canvas_mode(chafa_->config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_dither_mode(chafa_->config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_preprocessing_enabled(chafa_->config, FALSE);
        chafa_canvas_config_set_color_extractor(chafa_->config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        // A new symbol map is empty, so chafa can choose only from the tags added here.
        chafa_->symbols = chafa_symbol_map_new();
        // Blocks and halves: pixel edges stay straight.
        chafa_symbol_map_add_by_tags(chafa_->symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE |
                                                                                   CHAFA_SYMBOL_TAG_SOLID |
                                                                                   CHAFA_SYMBOL_TAG_HALF |
                                                                                   CHAFA_SYMBOL_TAG_QUAD));
        chafa_canvas_config_set_symbol_map(chafa_->config, chafa_->symbols);
        chafa_->canvas = chafa_canvas_new(chafa_->config);
    }
    int width = 0, height = 0;
    double aspect = 1.0;
    CanvasSize(&width, &height, &aspect);
    Placement place = PlacePicture(frame.width, frame.height, frame.text, width, height, aspect);
    ScaleNearest(frame, place, width, height, &canvas_);
    rgba_.resize(canvas_.size() * 4);
    // canvas_ holds 0xRRGGBB numbers and chafa wants the bytes in the order R, G, B, A: 0xFFAA00
    // becomes FF AA 00 FF. Writing byte by byte keeps this independent of the machine's byte
    // order.
    for (std::size_t i = 0; i < canvas_.size(); ++i) {
        rgba_[4 * i] = static_cast<uint8_t>(canvas_[i] >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(canvas_[i] >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(canvas_[i]);
        rgba_[4 * i + 3] = 255;
    }
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height, width * 4);
    GString *printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
    std::string out;
    // Twelve bytes a row leave room for the cursor moves; the one for row 24 takes 7.
    out.reserve(printed->len + 64 + static_cast<std::size_t>(rows_) * 12);
    if (pixels_ == TerminalPixels::Symbols) {
        // Each row at its place: no line feed ever scrolls the screen.
        std::string_view all(printed->str, printed->len);
        int row = 0;
        // The row limit keeps output inside the area even if chafa prints more lines. A last line
        // without a line feed is still written, since substr with npos takes the rest, and then
        // the loop ends.
        while (!all.empty() && row < rows_) {
            std::size_t end = all.find('\n');
            out += "\x1b[" + std::to_string(row + 1) + ";1H";
            out.append(all.substr(0, end));
            if (end == std::string_view::npos) break;
            all.remove_prefix(end + 1);
            ++row;
        }
        out += "\x1b[0m";
    } else {
        out += "\x1b[H";
        if (pixels_ == TerminalPixels::Kitty) out += "\x1b_Ga=d,d=A\x1b\\"; // the last picture goes, its data freed
        out.append(printed->str, printed->len);
    }
    // The printed string belongs to the caller; TRUE frees its characters too, which out has
    // copied by now.
    g_string_free(printed, TRUE);
    return out;
}

} // namespace pc
