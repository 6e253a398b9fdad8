object f: TForm
  Caption = 'it''s'
  Color = 16711935
  object t: TTimer
    Enabled = True
    Interval = -1
  end
end
