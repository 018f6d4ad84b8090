// Interop peer for the save-file tests: writes and reads the store's table with the runtime's own
// binary serialiser. Built twice: with ST as a struct (as the store declares it) and, with
// -define:ST_CLASS, as a class, which makes the serialiser write the values by reference.
//
//   write FILE OP...   builds a table and serialises it. OP is one of
//                      KEY=i:INT  KEY=f:FLOAT  KEY=b:true|false  KEY=s:TEXT  KEY=null   (optional @CODE)
//                      KEY=shared:TEXT (the same string object as the last shared one)
//                      KEY=nullst (ST class only)   -KEY (remove)   clear
//                      KEY is a key name or a number; the code defaults to the key's check code.
//   dump FILE          one line per entry in enumeration order: KEY TYPE VALUE CODE
//                      (floats as their bits in hex); exit 3 if the file is not such a table
//   effective FILE     "name value" for every key, as the store reads it
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

namespace Groundwork {

public enum DataMainPeremen { nLevel = 10, countCoin = 20, speed = 30, difficulty = 40 }

public class DataMainManager {
#if ST_CLASS
    [Serializable] public class ST { public object v; public ushort s; }
#else
    [Serializable] public struct ST { public object v; public ushort s; }
#endif

    public static ushort Get_kodData(ushort shifr_class, int value) {
        uint x = unchecked((uint)value * 0x9E37u + 0x3A5Du + shifr_class);
        ushort code = (ushort)(x & 0xFFFF);
        return code == 0 ? (ushort)1 : code;
    }

    public static ushort Shifr(DataMainPeremen key) {
        switch (key) {
        case DataMainPeremen.nLevel: return 0x51A7;
        case DataMainPeremen.countCoin: return 0x2C93;
        default: return 0;
        }
    }
}

static class Peer {
    static readonly CultureInfo Inv = CultureInfo.InvariantCulture;

    static DataMainPeremen Key(string text) {
        int n;
        if (int.TryParse(text, NumberStyles.Integer, Inv, out n)) return (DataMainPeremen)n;
        return (DataMainPeremen)Enum.Parse(typeof(DataMainPeremen), text);
    }

    static int Write(string file, string[] ops) {
        var bd = new Dictionary<DataMainPeremen, DataMainManager.ST>();
        string shared = null;
        foreach (string op in ops) {
            if (op == "clear") { bd.Clear(); continue; }
            if (op.StartsWith("-")) { bd.Remove(Key(op.Substring(1))); continue; }
            int eq = op.IndexOf('=');
            DataMainPeremen key = Key(op.Substring(0, eq));
            string rest = op.Substring(eq + 1);
            int? code = null;
            int at = rest.LastIndexOf('@');
            if (at >= 0 && !rest.StartsWith("s:") && !rest.StartsWith("shared:")) {
                code = int.Parse(rest.Substring(at + 1), Inv);
                rest = rest.Substring(0, at);
            }
#if ST_CLASS
            if (rest == "nullst") { bd[key] = null; continue; }
            var st = new DataMainManager.ST();
#else
            DataMainManager.ST st = new DataMainManager.ST();
#endif
            ushort shifr = DataMainManager.Shifr(key);
            int codeOf = 0;
            if (rest == "null") {
                st.v = null;
            } else if (rest.StartsWith("i:")) {
                int v = int.Parse(rest.Substring(2), Inv); st.v = v; codeOf = v;
            } else if (rest.StartsWith("f:")) {
                st.v = float.Parse(rest.Substring(2), Inv); shifr = 0;
            } else if (rest.StartsWith("b:")) {
                bool v = bool.Parse(rest.Substring(2)); st.v = v; codeOf = v ? 1 : 0;
            } else if (rest.StartsWith("s:")) {
                string v = rest.Substring(2); st.v = v; codeOf = v.Length;
            } else if (rest.StartsWith("shared:")) {
                if (shared == null) shared = rest.Substring(7);
                st.v = shared; codeOf = shared.Length;
            } else {
                Console.Error.WriteLine("bad op " + op); return 2;
            }
            st.s = code.HasValue ? (ushort)code.Value : (shifr == 0 ? (ushort)0 : DataMainManager.Get_kodData(shifr, codeOf));
            bd[key] = st;
        }
        using (var f = File.Create(file)) new BinaryFormatter().Serialize(f, bd);
        return 0;
    }

    static Dictionary<DataMainPeremen, DataMainManager.ST> Read(string file) {
        try {
            using (var f = File.OpenRead(file))
                return new BinaryFormatter().Deserialize(f) as Dictionary<DataMainPeremen, DataMainManager.ST>;
        } catch (Exception) {
            return null;
        }
    }

    static string Text(object v) {
        if (v == null) return "null";
        if (v is int) return "i " + ((int)v).ToString(Inv);
        if (v is bool) return "b " + ((bool)v ? "true" : "false");
        if (v is float) return "f " + BitConverter.ToInt32(BitConverter.GetBytes((float)v), 0).ToString("x8", Inv);
        if (v is string) return "s " + (string)v;
        return "? " + v.GetType().FullName;
    }

    static int Dump(string file) {
        var bd = Read(file);
        if (bd == null) { Console.WriteLine("not a table"); return 3; }
        foreach (var pair in bd) {
#if ST_CLASS
            if (pair.Value == null) { Console.WriteLine(((int)pair.Key).ToString(Inv) + " nullst"); continue; }
#endif
            Console.WriteLine(((int)pair.Key).ToString(Inv) + " " + Text(pair.Value.v) + " " + pair.Value.s.ToString(Inv));
        }
        return 0;
    }

    static string Show(object v) {
        if (v is float) return ((float)v).ToString("R", Inv);
        if (v is bool) return (bool)v ? "true" : "false";
        return Convert.ToString(v, Inv);
    }

    // The store's read of one key: the value if its type and check code hold, else the default.
    static object Effective(Dictionary<DataMainPeremen, DataMainManager.ST> bd, DataMainPeremen key, object def) {
        DataMainManager.ST st;
        if (!bd.TryGetValue(key, out st)) return def;
#if ST_CLASS
        if (st == null) return def;
#endif
        if (st.v == null || st.v.GetType() != def.GetType()) return def;
        ushort shifr = DataMainManager.Shifr(key);
        if (shifr == 0) return st.v;
        return st.s == DataMainManager.Get_kodData(shifr, (int)st.v) ? st.v : def;
    }

    static int EffectiveAll(string file) {
        var bd = Read(file);
        if (bd == null) { Console.WriteLine("not a table"); return 3; }
        Console.WriteLine("nLevel " + Show(Effective(bd, DataMainPeremen.nLevel, 1)));
        Console.WriteLine("countCoin " + Show(Effective(bd, DataMainPeremen.countCoin, 100)));
        Console.WriteLine("speed " + Show(Effective(bd, DataMainPeremen.speed, 1.0f)));
        Console.WriteLine("difficulty " + Show(Effective(bd, DataMainPeremen.difficulty, 0.5f)));
        return 0;
    }

    static int Main(string[] args) {
        if (args.Length >= 2 && args[0] == "write") {
            var ops = new string[args.Length - 2];
            Array.Copy(args, 2, ops, 0, ops.Length);
            return Write(args[1], ops);
        }
        if (args.Length == 2 && args[0] == "dump") return Dump(args[1]);
        if (args.Length == 2 && args[0] == "effective") return EffectiveAll(args[1]);
        Console.Error.WriteLine("usage: write FILE OP... | dump FILE | effective FILE");
        return 2;
    }
}

}
