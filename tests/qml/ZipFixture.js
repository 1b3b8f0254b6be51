// A small ZIP archive built in memory: stored (uncompressed) regular files (Unix mode 644) with
// their CRC-32, for the
// screens' extraction tests. files: [{ name: "a.txt", text: "..." }]. Returns an ArrayBuffer.
.pragma library

function crc32(bytes) {
    let crc = 0xFFFFFFFF
    for (let i = 0; i < bytes.length; ++i) {
        crc ^= bytes[i]
        for (let k = 0; k < 8; ++k)
            crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1))
    }
    return (crc ^ 0xFFFFFFFF) >>> 0
}

function utf8(text) {
    const out = []
    const encoded = unescape(encodeURIComponent(text))
    for (let i = 0; i < encoded.length; ++i)
        out.push(encoded.charCodeAt(i))
    return out
}

function stored(files) {
    const out = []
    const u16 = (v) => out.push(v & 0xFF, (v >>> 8) & 0xFF)
    const u32 = (v) => out.push(v & 0xFF, (v >>> 8) & 0xFF, (v >>> 16) & 0xFF, (v >>> 24) & 0xFF)
    const entries = []
    for (const file of files) {
        const name = utf8(file.name)
        const data = utf8(file.text)
        const entry = { name: name, data: data, crc: crc32(data), offset: out.length }
        entries.push(entry)
        u32(0x04034b50); u16(20); u16(0); u16(0); u16(0); u16(0x21)
        u32(entry.crc); u32(data.length); u32(data.length); u16(name.length); u16(0)
        out.push(...name, ...data)
    }
    const directory = out.length
    for (const entry of entries) {
        u32(0x02014b50); u16(0x031E); u16(20); u16(0); u16(0); u16(0); u16(0x21)
        u32(entry.crc); u32(entry.data.length); u32(entry.data.length); u16(entry.name.length)
        u16(0); u16(0); u16(0); u16(0); u32(0o100644 * 65536); u32(entry.offset)
        out.push(...entry.name)
    }
    const directorySize = out.length - directory
    u32(0x06054b50); u16(0); u16(0); u16(entries.length); u16(entries.length)
    u32(directorySize); u32(directory); u16(0)
    return new Uint8Array(out).buffer
}

// A one-page PDF document (200 × 200 points, one line of text) with a correct cross-reference table.
function onePagePdf() {
    const objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length 38 >>\nstream\nBT /F1 18 Tf 20 100 Td (Notes) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    let pdf = "%PDF-1.4\n"
    const offsets = []
    objects.forEach((body, i) => {
        offsets.push(pdf.length)
        pdf += (i + 1) + " 0 obj\n" + body + "\nendobj\n"
    })
    const xref = pdf.length
    pdf += "xref\n0 " + (objects.length + 1) + "\n0000000000 65535 f \n"
    offsets.forEach((o) => { pdf += String(o).padStart(10, "0") + " 00000 n \n" })
    pdf += "trailer\n<< /Size " + (objects.length + 1) + " /Root 1 0 R >>\nstartxref\n" + xref + "\n%%EOF\n"
    return pdf
}
