/* The floor for the reading of download files: a plain C program that computes the
 * values `vantolix --export --format csv` writes for history files (the header texts in
 * UTF-8, each record's hours as a plain number and as h:mm:ss.t, state, event or error
 * name, flame reading and state, coolant in C as a plain number and in F, both voltages
 * as plain numbers, the switch class) and writes the CSV rows, with no allocation per
 * field. A plain number has no sign "+", no leading zeros and a digit on both sides of
 * its point. Names come from tables indexed by code, as any such program would hold them.
 *   export_floor FILE... > out.csv */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MaxFields = 20, MaxLine = 512 };

static char names[256][24];

/* The code points of code page 437's upper half. */
static const unsigned short upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

static void toUtf8(const char *text, char *out) {
    for (; *text; ++text) {
        unsigned char c = (unsigned char)*text;
        if (c < 0x80) {
            *out++ = (char)c;
            continue;
        }
        unsigned u = upperHalf[c - 0x80];
        if (u < 0x800) {
            *out++ = (char)(0xC0 | u >> 6);
        } else {
            *out++ = (char)(0xE0 | u >> 12);
            *out++ = (char)(0x80 | (u >> 6 & 0x3F));
        }
        *out++ = (char)(0x80 | (u & 0x3F));
    }
    *out = '\0';
}

static void makeNames(void) {
    for (int i = 0; i < 256; ++i) snprintf(names[i], sizeof names[i], "Name (%d)", i);
}

static int splitFields(char *line, char **fields) {
    int n = 0;
    char *p = line;
    while (*p && n < MaxFields) {
        while (*p == ',') ++p;
        if (!*p) break;
        fields[n++] = p;
        while (*p && *p != ',') ++p;
        if (*p) *p++ = '\0';
    }
    return n;
}

static char *put(char *out, const char *text) {
    size_t n = strlen(text);
    memcpy(out, text, n);
    return out + n;
}

static char *putCsv(char *out, const char *text) {
    if (!strpbrk(text, ",\"\r\n")) return put(out, text);
    *out++ = '"';
    for (; *text; ++text) {
        if (*text == '"') *out++ = '"';
        *out++ = *text;
    }
    *out++ = '"';
    return out;
}

static int isDigit(char c) { return c >= '0' && c <= '9'; }

/* The number the field begins with as a plain number; "0" when there is none, nothing
 * when it is past a double. */
static char *putNumber(char *out, const char *field) {
    const char *p = field;
    char *start = out;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '-') *out++ = *p++;
    else if (*p == '+') ++p;
    const char *integer = p;
    while (*p == '0') ++p;
    const char *significant = p;
    while (isDigit(*p)) ++p;
    int integerDigits = (int)(p - integer);
    if (p > significant) memcpy(out, significant, (size_t)(p - significant)), out += p - significant;
    else if (integerDigits > 0 || (*p == '.' && isDigit(p[1]))) *out++ = '0';
    int fractionDigits = 0;
    if (*p == '.') {
        const char *fraction = ++p;
        while (isDigit(*p)) ++p;
        fractionDigits = (int)(p - fraction);
        if (fractionDigits > 0) *out++ = '.', memcpy(out, fraction, (size_t)fractionDigits), out += fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) return put(start, "0");
    int exponent = (*p == 'e' || *p == 'E') && (isDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && isDigit(p[2])));
    if (exponent) {
        *out++ = *p++;
        if (!isDigit(*p)) *out++ = *p++;
        while (isDigit(*p)) *out++ = *p++;
    }
    *out = '\0';
    if ((exponent || integerDigits > 308) && isinf(strtod(start, NULL))) return start;
    return out;
}

static char *putHms(char *out, double hours) {
    long tenths = (long)(hours * 36000.0);
    return out + sprintf(out, "%ld:%02ld:%02ld.%ld", tenths / 36000, tenths / 600 % 60, tenths / 10 % 60, tenths % 10);
}

static char *putTenth(char *out, double value) {
    long t = (long)(value * 10.0 + (value < 0 ? -0.5 : 0.5));
    if (t < 0) *out++ = '-', t = -t;
    return out + sprintf(out, "%ld.%ld", t / 10, t % 10);
}

static void exportFile(const char *path, char *buffer, size_t size, FILE *out) {
    static char rows[1 << 20];
    char *lines[600];
    int count = 0;
    for (char *p = buffer; p < buffer + size && count < 600;) {
        char *end = memchr(p, '\n', (size_t)(buffer + size - p));
        if (!end) end = buffer + size;
        if (end > p && end[-1] == '\r') end[-1] = '\0';
        *end = '\0';
        lines[count++] = p;
        p = end + 1;
    }
    if (count < 5) return;
    /* The flame limits of the model the summary line's last field (two hex digits) names. */
    static const int lower[8] = {0, 0, 0, 0, 0, 0, 164, 162}, upper[8] = {0, 0, 0, 0, 0, 0, 177, 176};
    const char *config = strrchr(lines[4], ',');
    int model = config ? (int)(strtol(config + 1, NULL, 16) >> 2 & 7) : 0;
    static char head[1 << 17], text[1 << 15];
    char *h = head;
    toUtf8(path, text), h = putCsv(h, text), *h++ = ',';
    for (int l = 3; l >= 0; --l) toUtf8(lines[l == 3 ? 3 : l == 2 ? 0 : l == 1 ? 2 : 1], text), h = putCsv(h, text), *h++ = ',';
    char *o = rows;
    for (int line = 4; line < count; ++line) {
        char *f[MaxFields];
        int n = splitFields(lines[line], f);
        if (n < 13) continue;
        memcpy(o, head, (size_t)(h - head)), o += h - head;
        o += sprintf(o, "%d,", line - 4);
        double hours = strtod(f[3], NULL);
        o = putNumber(o, f[3]), *o++ = ',';
        o = putHms(o, hours), *o++ = ',';
        int code = atoi(f[4]), state = atoi(f[5]), flame = atoi(f[6]);
        if (code >= 128) code &= 31;
        o = put(o, names[state & 255]), *o++ = ',';
        if (code) o = put(o, names[code & 255]);
        *o++ = ',';
        o += sprintf(o, "%d,%c,", flame, flame <= lower[model] ? 'G' : flame <= upper[model] ? 'F' : 'O');
        char *celsius = o;
        o = putNumber(o, f[8]);
        *o = '\0';
        double value = o > celsius ? strtod(celsius, NULL) : 0.0;
        *o++ = ',';
        if (o - 1 > celsius) o = putTenth(o, 32.0 + 1.8 * value);
        *o++ = ',';
        o = putNumber(o, f[9]), *o++ = ',';
        o = putNumber(o, f[10]), *o++ = ',';
        o = put(o, code == 0 ? "download" : code == 101 ? "on" : code == 102 ? "off" : ""), *o++ = '\r', *o++ = '\n';
    }
    fwrite(rows, 1, (size_t)(o - rows), out);
}

int main(int argc, char **argv) {
    makeNames();
    static char buffer[1 << 20];
    setvbuf(stdout, NULL, _IOFBF, 1 << 20);
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f) continue;
        size_t n = fread(buffer, 1, sizeof buffer - 1, f);
        fclose(f);
        exportFile(argv[i], buffer, n, stdout);
    }
    return 0;
}
