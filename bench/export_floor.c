/* The floor for the reading of download files: a plain C program that computes the
 * values `vantolix --export --format csv` writes for history files (the header texts in
 * UTF-8, each record's hours as a plain number and as h:mm:ss.t, state, event or error
 * name, flame reading and state, coolant in C as a plain number and in F, both voltages
 * as plain numbers, the switch class) and writes the CSV rows, with no allocation per
 * field. A plain number has no sign "+", no leading zeros and a digit on both sides of
 * its point. Names come from tables indexed by code, as any such program would hold them.
 *   export_floor FILE... > out.csv */
#include <iconv.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MaxFields = 20, MaxLine = 512 };

static char names[256][24];

/* Code page 437 to UTF-8, by the C library's converter. */
static void toUtf8(iconv_t converter, char *text, char *out, size_t room) {
    size_t left = strlen(text);
    iconv(converter, NULL, NULL, NULL, NULL);
    iconv(converter, &text, &left, &out, &room);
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

static void exportFile(const char *path, char *buffer, size_t size, FILE *out, iconv_t converter) {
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
    toUtf8(converter, (char *)path, text, sizeof text - 1), h = putCsv(h, text), *h++ = ',';
    for (int l = 3; l >= 0; --l) toUtf8(converter, lines[l == 3 ? 3 : l == 2 ? 0 : l == 1 ? 2 : 1], text, sizeof text - 1), h = putCsv(h, text), *h++ = ',';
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
    iconv_t converter = iconv_open("UTF-8", "CP437");
    if (converter == (iconv_t)-1) return 1;
    static char buffer[1 << 20];
    setvbuf(stdout, NULL, _IOFBF, 1 << 20);
    for (int i = 1; i < argc; ++i) {
        FILE *f = fopen(argv[i], "rb");
        if (!f) continue;
        size_t n = fread(buffer, 1, sizeof buffer - 1, f);
        fclose(f);
        exportFile(argv[i], buffer, n, stdout, converter);
    }
    return 0;
}
