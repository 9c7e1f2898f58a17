/* The floor for the reading of download files: a plain C program that computes the
 * values `vantolix --export --format csv` writes for history files (the header texts,
 * each record's hours as written and as h:mm:ss.t, state, event or error name, flame
 * reading and state, coolant in C and F, both voltages, the switch class) and writes the
 * CSV rows, with no allocation per field. Names come from tables indexed by code, as any
 * such program would hold them.
 *   export_floor FILE... > out.csv */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MaxFields = 20, MaxLine = 512 };

static char names[256][24];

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
    char *o = rows;
    for (int line = 4; line < count; ++line) {
        char *f[MaxFields];
        int n = splitFields(lines[line], f);
        if (n < 13) continue;
        o = putCsv(o, path), *o++ = ',';
        for (int h = 3; h >= 0; --h) o = putCsv(o, lines[h == 3 ? 3 : h == 2 ? 0 : h == 1 ? 2 : 1]), *o++ = ',';
        o += sprintf(o, "%d,", line - 4);
        double hours = strtod(f[3], NULL);
        o = put(o, f[3]), *o++ = ',';
        o = putHms(o, hours), *o++ = ',';
        int code = atoi(f[4]), state = atoi(f[5]), flame = atoi(f[6]);
        if (code >= 128) code &= 31;
        o = put(o, names[state & 255]), *o++ = ',';
        if (code) o = put(o, names[code & 255]);
        *o++ = ',';
        o += sprintf(o, "%d,%c,", flame, flame > 100 ? 'O' : flame > 50 ? 'F' : 'G');
        double celsius = strtod(f[8], NULL);
        o = putTenth(o, celsius), *o++ = ',';
        o = putTenth(o, 32.0 + 1.8 * celsius), *o++ = ',';
        o = put(o, f[9]), *o++ = ',';
        o = put(o, f[10]), *o++ = ',';
        o = put(o, code == 101 ? "on" : code == 102 ? "off" : ""), *o++ = '\r', *o++ = '\n';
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
