"""A plain GIF LZW coder for the scripts that make test and benchmark files:
the packed codes (a clear code first, and whenever the table is full unless
told otherwise; the end code last), each with the width a GIF reader
expects, and their framing into data sub-blocks."""


def lzw_data(pixels, size, clear_when_full=True):
    clear, end = 1 << size, (1 << size) + 1
    out, acc, nbits = bytearray(), 0, 0
    width, counter = size + 1, end + 1

    def emit(code):
        nonlocal acc, nbits, width, counter
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
        # The reader counts every code it reads and widens the codes once
        # its count passes 2^width.
        counter += 1
        if counter > (1 << width) and width < 12:
            width += 1
        if code == clear:
            width, counter = size + 1, end + 1

    table, next_code = {}, end + 1
    emit(clear)
    current = pixels[0]
    for pixel in pixels[1:]:
        key = (current, pixel)
        if key in table:
            current = table[key]
            continue
        emit(current)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
        elif clear_when_full:
            emit(clear)
            table, next_code = {}, end + 1
        current = pixel
    emit(current)
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for at in range(0, len(data), 255):
        block = data[at : at + 255]
        out.append(len(block))
        out += block
    out.append(0)
    return bytes(out)
